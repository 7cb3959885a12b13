#pragma once

#include <iosfwd>
#include <string>

namespace app {

// `toyfront data check-ad-ids`: cleans DATA_DIR/ad_ids.json in place and prints the check's
// log lines on `out`. Returns 0 once the check has run, whatever it found; 1 (with a message
// on `err`, the file left as it was) when the file cannot be read, is not an identifier file,
// or cannot be written back. The file is rewritten only when the check changed it, and
// through a temporary file, so that a failed write never leaves half a file.
int RunCheckAdIds(const std::string& dataDir, std::ostream& out, std::ostream& err);

}  // namespace app
