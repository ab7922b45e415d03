// The challenge's file formats: an instance is PREFIX_batch.csv (the items),
// PREFIX_defects.csv (the sheets' flaws) and global_param.csv beside them (the
// limits); a layout is one CSV line per node of the cut tree. Fields are
// separated by ';' and the first line names the columns.
#pragma once

#include <iosfwd>
#include <string>

#include "cutting/model.h"

namespace lumi::cutting {

// Reads the instance whose files start with prefix ("…/A1" reads A1_batch.csv,
// A1_defects.csv and global_param.csv in that folder). A missing defects file
// means no defects; a missing global_param.csv means the default limits.
// Throws CuttingError naming the file and line of anything it cannot read.
Problem ReadInstance(const std::string& prefix);

// Reads a layout in the solution format. Throws CuttingError naming the line.
Layout ReadLayout(const std::string& path);
Layout ParseLayout(std::istream& in, const std::string& name);

// Writes a layout in the solution format. Throws CuttingError when the file
// cannot be written.
void WriteLayout(const Layout& layout, const std::string& path);
void WriteLayout(const Layout& layout, std::ostream& out);

}  // namespace lumi::cutting
