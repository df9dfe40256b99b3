// The page's files, built into the program from page/ (no build step
// of their own, nothing fetched from elsewhere).
#pragma once

namespace tune {

extern const char* const kIndexHtml;
extern const char* const kTuneJs;
extern const char* const kSlotsJs;
extern const char* const kTuneCss;

} // namespace tune
