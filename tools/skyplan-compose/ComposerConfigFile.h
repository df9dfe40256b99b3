// The composer's configuration file in the middleware's format
// ("conf.default.NAME: VALUE" lines): read into the composer's parameters,
// and written back with the fitted values and the fit's report as comments.
#pragma once

#include <iosfwd>
#include <string>

#include <coil/Properties.h>

#include "ComposerParameters.h"

namespace skyplan {

// Sets every conf.default.NAME of the file in p; entries outside
// conf.default are kept in *others (in file order) to be written back.
// False with one line in *error for an unknown parameter, a value that does
// not convert or a file that cannot be read.
bool readComposerConfig(std::istream& in, const std::string& path, ComposerParameters* p,
                        coil::Properties* others, std::string* error);

// The file's text: heading comment lines (each given line behind "# "), the
// 29 parameters in binding order, then the other entries.
std::string composerConfigText(const std::string& heading, const ComposerParameters& p,
                               const coil::Properties& others);

} // namespace skyplan
