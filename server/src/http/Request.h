#pragma once

#include "http/QueryParams.h"

#include <string>

namespace velmora {

// What a handler sees of a request: already split, decoded and checked.
struct Request {
    std::string method;  // "GET", "POST" ...
    std::string path;    // as sent, without the query
    std::string query;   // as sent, still encoded
    QueryParams params;
    std::string contentType;
    std::string authorization;  // the Authorization header as sent; empty when none
    std::string cookie;         // the Cookie header as sent; empty when none
    std::string body;
    // Run again while held (Response::Hold): what the first run wrote is written already.
    bool rerun = false;
};

}  // namespace velmora
