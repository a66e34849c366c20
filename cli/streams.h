#ifndef TESSELLON_CLI_STREAMS_H_
#define TESSELLON_CLI_STREAMS_H_

// Standard input and output as the tools' files: tessellon-dict's IN and OUT, and the WORDs
// of tessellon-search -.
//
// IN "-" is standard input; so are /dev/stdin, /dev/fd/N and /proc/self/fd/N when they lead
// to a pipe or a socket (`<(grep ...)`). Such an IN is read as a stream to its end, then
// loaded from its bytes as a file is. A FIFO elsewhere in the file system is not read: it may
// have no writer, and the tool would wait. "./-" is the file named "-".
//
// OUT "-" is standard output, and so is a name that leads to the file behind it
// (/dev/stdout, or that file's own name): the bytes are written into it as a stream, with no
// overwrite question and no replacing, and a reader that goes away ends the tool quietly.

#include <string>

namespace tessellon::dictionary {
class TDic;
}  // namespace tessellon::dictionary

namespace tessellon::cli {

// The whole stream on descriptor `fd`, read to its end; `shown` names it in the IoError
// thrown when it cannot be read.
std::string ReadStream(int fd, const std::string& shown);

// Whether IN `name` is read as a stream (see above).
bool IsStreamInput(const std::string& name);

// Whether OUT `name` is standard output (see above).
bool IsStandardOutput(const std::string& name);

// The name of IN or OUT in messages: "standard input" or "standard output" for "-".
std::string ShownInputName(const std::string& name);
std::string ShownOutputName(const std::string& name);

// Loads IN `name` into `dic` (a new TDic): a file by LoadDicFile, a stream from its bytes with
// the same messages. When `bytes` is not null it gets IN's bytes. False when IN does not
// exist or is not a file that can be read (the toolkit has said why).
bool LoadInput(dictionary::TDic& dic, const std::string& name, std::string* bytes = nullptr);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_STREAMS_H_
