#pragma once

#include "platform/Image.h"

#include <memory>
#include <string>

namespace platform {

class Stage;

// Paints the display list into a frame image (QPainter underneath). Subtrees with
// cacheAsBitmap are painted once and reused until their revision changes.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    const Image& render(Stage& stage);
    static bool savePng(const Image& image, const std::string& path);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
