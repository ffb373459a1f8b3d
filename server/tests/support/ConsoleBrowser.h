#pragma once

#include "support/HttpClient.h"

#include <map>
#include <string>

namespace velmora::test {

// What a browser does with the console: keeps its cookies, and sends each form with the form
// token of the last page it loaded.
class ConsoleBrowser {
public:
    explicit ConsoleBrowser(unsigned short port) : port_(port) {}

    HttpReply get(const std::string& target);
    HttpReply post(const std::string& target, const std::map<std::string, std::string>& fields);
    HttpReply postMultipart(const std::string& target, const std::map<std::string, std::string>& fields,
                            const std::string& fileField, const std::string& fileName, const std::string& data,
                            const std::string& fileType);
    // Loads the sign-in page and sends it; the answer to the POST.
    HttpReply signIn(const std::string& name, const std::string& password);
    // Signs in and loads the dashboard, so the form token is that of the session.
    void signInAndOpen(const std::string& name, const std::string& password);

    [[nodiscard]] std::string cookie(const std::string& name) const;
    [[nodiscard]] const std::string& formToken() const { return formToken_; }
    void setFormToken(std::string token) { formToken_ = std::move(token); }

private:
    HttpReply keep(HttpReply reply);
    [[nodiscard]] std::map<std::string, std::string> headers() const;

    unsigned short port_;
    std::map<std::string, std::string> cookies_;
    std::string formToken_;
};

}  // namespace velmora::test
