// The floor of a run that writes its output into a pipe: BYTES bytes of lines from one hot
// buffer of PIECE bytes, written over and over, as tessellon-search writes its pieces (and
// with the pipe's buffer enlarged as it enlarges it). Nothing is computed, so the time of
// `pipe_floor BYTES | wc -l` is what the pipe and its reader cost.
//   pipe_floor BYTES [PIECE [PIPE_BYTES]]   (PIECE defaults to 256 KiB, PIPE_BYTES to 1 MiB;
//                                            PIPE_BYTES 0 leaves the pipe as it is)

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: pipe_floor BYTES [PIECE [PIPE_BYTES]]\n");
    return 2;
  }
  unsigned long long left = std::strtoull(argv[1], nullptr, 10);
  const std::size_t piece = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1 << 18;
  const int pipe_bytes = argc > 3 ? std::atoi(argv[3]) : 1 << 20;
  if (piece == 0) {
    std::fprintf(stderr, "pipe_floor: PIECE must be at least 1\n");
    return 2;
  }
#ifdef F_SETPIPE_SZ
  if (pipe_bytes > 0) fcntl(1, F_SETPIPE_SZ, pipe_bytes);
#endif
  // Lines of 30 bytes, as the 5 x 5 squares are.
  std::string buffer(piece, 'A');
  for (std::size_t at = 29; at < piece; at += 30) buffer[at] = '\n';
  while (left > 0) {
    const std::size_t size = left < piece ? static_cast<std::size_t>(left) : piece;
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = write(1, buffer.data() + written, size - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        std::perror("pipe_floor");
        return 1;
      }
      written += static_cast<std::size_t>(n);
    }
    left -= size;
  }
  return 0;
}
