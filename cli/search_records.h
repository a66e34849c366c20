#ifndef TESSELLON_CLI_SEARCH_RECORDS_H_
#define TESSELLON_CLI_SEARCH_RECORDS_H_

// What tessellon-search records of a run besides its output: the profile (--stats) and the
// certificate (--certificate), and the check of certificates (--check-certificates).

#include <cstdint>
#include <string>

#include "cli/search_options.h"
#include "cli/shape_options.h"
#include "search/bulk_search.h"
#include "search/certificate.h"
#include "search/search_stats.h"

namespace tessellon::dictionary {
class TDic;
}  // namespace tessellon::dictionary

namespace tessellon::cli {

// The shape and the options that change a run's result, as options in a fixed order
// ("--all 6 --double --format squares").
std::string CertifiedSearch(const SearchOptions& options, const ShapePlan& plan);

// What a level of the run's shape is (search_stats.h).
std::string LevelsText(const SearchOptions& options, const ShapePlan& plan, int n);

// The certificate of a run over every first word (--all) whose output went through
// `certifying`: its result `result`, of the dictionary `dic`.
search::Certificate MakeCertificate(const SearchOptions& options, const ShapePlan& plan,
                                    const dictionary::TDic& dic, const search::BulkResult& result,
                                    const search::CertifyingSink& certifying);

// Writes the profile to standard error or the file of --stats=FILE.
void WriteStats(const std::string& file, const std::string& text);

// --check-certificates: checks options.words (the certificates' files) and, with --output,
// the merged output; writes the totals on standard output and each fault on standard error.
// Returns the exit status: 0 when all holds, 1 when something does not.
int CheckCertificates(const SearchOptions& options);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_SEARCH_RECORDS_H_
