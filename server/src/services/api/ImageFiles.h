#pragma once

#include "http/Request.h"
#include "http/Response.h"

#include <filesystem>

namespace velmora {

class Router;

// The feed and catalogue pictures, served under /images/ on the server root, where the
// app's picture addresses point.
class ImageFiles {
public:
    explicit ImageFiles(std::filesystem::path root);
    void addRoutes(Router& router);

    Response serve(const Request& request) const;

private:
    std::filesystem::path root_;
};

}  // namespace velmora
