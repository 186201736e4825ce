#pragma once

#include <filesystem>

namespace DITKit {

/// The user's own data folder of the XDG base-directory rules: XDG_DATA_HOME
/// when it holds an absolute path, else ~/.local/share of $HOME (or, without
/// $HOME, of the account's home folder). Nothing is created.
std::filesystem::path userDataDirectory();

} // namespace DITKit
