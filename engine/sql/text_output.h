#pragma once

#include <string>
#include <string_view>

#include "engine/dbf/value.h"

namespace lumi::sql {

// A value as one field of tab-separated output: NULL as nothing, a table's
// number with its field's decimals (a computed one, width 0, in its shortest
// form), a date in `date_format`, a logical as TRUE / FALSE, and a tab, CR,
// LF or backslash inside a text written \t, \r, \n, \\ and any other control
// byte as \xNN.
std::string FormatForTsv(const dbf::Value& v, int width, int decimals,
                         std::string_view date_format);

// `text` made safe for one line of output: the escapes of FormatForTsv.
std::string EscapeForLine(std::string_view text);

}  // namespace lumi::sql
