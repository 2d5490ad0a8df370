// Left and Right in the viewer: the previous and next image of the shown file's folder.
#pragma once

#include <filesystem>
#include <vector>

namespace z8::view {

// .heic, .heif, .hif, .avif, .jpg, .jpeg and .png, in any case.
bool isImageName(const std::filesystem::path& path);

// The folder's regular files with image names, by name without regard to case (ASCII).
std::vector<std::filesystem::path> folderImages(const std::filesystem::path& folder);

// The image `direction` steps (1 next, -1 previous) from `current` in its folder, going round at
// either end; `current` itself when it is the only one, the first image when it is gone, and an
// empty path when the folder holds none. A relative `current` is taken in the current folder,
// and the image returned is a full path.
std::filesystem::path stepInFolder(const std::filesystem::path& current, int direction);

}  // namespace z8::view
