#pragma once

#include "platform/Services.h"
#include "platform/qt/BackgroundTasks.h"

namespace platform {

// The desktop's picture picker: the image file named by VELMORA_PICTURE, otherwise the most
// recently changed picture in a folder. With neither, the pick ends with nothing.
class FilePictureSource : public PictureSource {
public:
    explicit FilePictureSource(std::string folder = {});

    void pick(std::function<void(std::optional<Image>)> done) override;

    // The file the next pick would read, or empty.
    std::string chosenFile() const;
    // Whether a pick is still being read (automation waits for it as for a request).
    bool picking() const { return tasks_.pending() > 0; }

private:
    std::string folder_;
    BackgroundTasks tasks_{1};
};

}  // namespace platform
