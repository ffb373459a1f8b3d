/*
 * Sends requests to the console as a browser would and remembers what the answers hand out.
 * Outgoing requests get their Cookie header from headers(), and replies pass through keep(), which
 * updates the cookies and the form token. Posts add that token as the csrf field, so a page with a
 * form has to be loaded before the first post.
 */
#include "support/ConsoleBrowser.h"

#include <regex>

namespace velmora::test {

HttpReply ConsoleBrowser::get(const std::string& target)
{
    // Each request uses a new client, so what carries over from one to the next is held in
    // cookies_ and formToken_.
    HttpClient client(port_);
    return keep(client.get(target, headers()));
}

HttpReply ConsoleBrowser::post(const std::string& target, const std::map<std::string, std::string>& fields)
{
    auto all = fields;
    // emplace leaves an existing entry alone, so a test can pass a csrf field of its own to send a
    // wrong token.
    all.emplace("csrf", formToken_);
    HttpClient client(port_);
    return keep(client.post(target, "application/x-www-form-urlencoded", HttpClient::query(all), headers()));
}

HttpReply ConsoleBrowser::postMultipart(const std::string& target, const std::map<std::string, std::string>& fields,
                                        const std::string& fileField, const std::string& fileName,
                                        const std::string& data, const std::string& fileType)
{
    // The boundary is fixed, so the uploaded data must not contain it, or the body would be split
    // in the wrong place.
    const std::string boundary = "----console-test-boundary";
    auto all = fields;
    all.emplace("csrf", formToken_);
    std::string body;
    for (const auto& [name, value] : all)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    // The file part comes last and closes the body; the two dashes after the final boundary mark
    // the end.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField + "\"; filename=\"" + fileName +
            "\"\r\nContent-Type: " + fileType + "\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
    HttpClient client(port_);
    return keep(client.post(target, "multipart/form-data; boundary=" + boundary, body, headers()));
}

// The page is fetched first because the post needs the form token it contains. The caller gets the
// reply to the post.
HttpReply ConsoleBrowser::signIn(const std::string& name, const std::string& password)
{
    get("/signin");
    return post("/signin", {{"name", name}, {"password", password}});
}

void ConsoleBrowser::signInAndOpen(const std::string& name, const std::string& password)
{
    signIn(name, password);
    get("/");
}

std::string ConsoleBrowser::cookie(const std::string& name) const
{
    const auto it = cookies_.find(name);
    return it == cookies_.end() ? std::string() : it->second;
}

HttpReply ConsoleBrowser::keep(HttpReply reply)
{
    // Takes the name up to the equals sign and the value up to the first semicolon: "sid=abc;
    // Path=/" is kept as sid with abc. An empty value or Max-Age=0 removes the cookie, as a
    // sign-out would.
    static const std::regex kCookie("^([^=]+)=([^;]*)");
    for (const auto& header : reply.setCookies) {
        std::smatch match;
        if (!std::regex_search(header, match, kCookie)) continue;
        if (match.str(2).empty() || header.find("Max-Age=0") != std::string::npos)
            cookies_.erase(match.str(1));
        else
            cookies_[match.str(1)] = match.str(2);
    }
    static const std::regex kToken("name=\"csrf\" value=\"([0-9a-f]+)\"");
    std::smatch token;
    // A reply without a form keeps the earlier token, so a post can still follow a redirect or a
    // download.
    if (std::regex_search(reply.body, token, kToken)) formToken_ = token.str(1);
    return reply;
}

std::map<std::string, std::string> ConsoleBrowser::headers() const
{
    std::string header;
    for (const auto& [name, value] : cookies_) header += (header.empty() ? "" : "; ") + name + "=" + value;
    // With no cookies the header is left out altogether instead of being sent empty.
    if (header.empty()) return {};
    return {{"Cookie", header}};
}

}  // namespace velmora::test
