/*
 * Lets a running link be steered over TCP, one line per command and one line per answer. The
 * acceptor hands each peer to a session that reads a line, runs it through LinkControl::apply(),
 * writes the answer and reads again; the shared_ptr in its pending handler keeps the session
 * alive. apply() turns the words into settings and changes the link's rules, and a BadCommand
 * becomes an error line instead of ending the session. send() is the blocking client side, on an
 * io_context of its own.
 */
#include "LinkControl.h"

#include "LinkSimulator.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <map>
#include <sstream>
#include <stdexcept>

namespace velmora::link {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// A type of its own, so that apply() answers bad input with an error line and lets other
// exceptions through.
struct BadCommand : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// At most 12 digits pass, so std::stoull cannot overflow 64 bits. A sign, a point or an empty text
// is refused: 250 gives 250, while -1 and 2.5 throw.
std::size_t number(const std::string& key, const std::string& text)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        throw BadCommand(key + " expects a number, got '" + text + "'");
    return std::stoull(text);
}

// "key=value" words after the command; a word without '=' keeps an empty value.
std::vector<std::pair<std::string, std::string>> arguments(std::istringstream& in)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string word; in >> word;) {
        // Only the first '=' splits: path=/a=b gives the key path and the value /a=b.
        const auto eq = word.find('=');
        out.emplace_back(word.substr(0, eq), eq == std::string::npos ? "" : word.substr(eq + 1));
    }
    return out;
}

Shaping shapingFrom(const std::vector<std::pair<std::string, std::string>>& args)
{
    Shaping shaping;
    // Settings apply from left to right and the last one wins: rate_bps=1000 up_rate_bps=200 gives
    // 200 up and 1000 down, while the reverse order gives 1000 both ways.
    for (const auto& [key, value] : args) {
        if (key == "delay_ms")
            shaping.delay = std::chrono::milliseconds(number(key, value));
        else if (key == "rate_bps")
            shaping.upBytesPerSecond = shaping.downBytesPerSecond = number(key, value);
        else if (key == "up_rate_bps")
            shaping.upBytesPerSecond = number(key, value);
        else if (key == "down_rate_bps")
            shaping.downBytesPerSecond = number(key, value);
        else
            throw BadCommand("unknown shape setting '" + key + "' (delay_ms, rate_bps, up_rate_bps, down_rate_bps)");
    }
    return shaping;
}

Fault faultFrom(const std::vector<std::pair<std::string, std::string>>& args)
{
    static const std::map<std::string, Fault::Kind> kinds = {{"cut-after", Fault::Kind::CutAfter},
                                                             {"reset-after-write", Fault::Kind::ResetAfterWrite},
                                                             {"drop", Fault::Kind::Drop},
                                                             {"502", Fault::Kind::BadGateway},
                                                             {"delay-answer", Fault::Kind::DelayAnswer}};
    // The kind of fault must be the first word. This check also makes args.front() and
    // args.begin() + 1 valid below.
    if (args.empty() || !kinds.count(args.front().first))
        throw BadCommand("expected a fault: cut-after=N, reset-after-write, drop, 502 or delay-answer=MS");
    Fault fault{kinds.at(args.front().first)};
    if (fault.kind == Fault::Kind::CutAfter) fault.cutAfter = number("cut-after", args.front().second);
    if (fault.kind == Fault::Kind::DelayAnswer)
        fault.hold = std::chrono::milliseconds(number("delay-answer", args.front().second));
    // The remaining words may come in any order. Without them path stays empty and count 0, so the
    // fault hits every request until it is cleared.
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (it->first == "path")
            fault.path = it->second;
        else if (it->first == "count")
            fault.count = static_cast<int>(number("count", it->second));
        else
            throw BadCommand("unknown fault setting '" + it->first + "' (path, count)");
    }
    return fault;
}

// One control connection: a line in, an answer out, until the peer closes.
class ControlSession : public std::enable_shared_from_this<ControlSession> {
public:
    ControlSession(tcp::socket socket, LinkSimulator& link) : socket_(std::move(socket)), link_(link) {}

    void read()
    {
        net::async_read_until(socket_, input_, '\n',
                              [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                                  if (!ec) self->answer();
                              });
    }

private:
    void answer()
    {
        std::istream in(&input_);
        std::string line;
        // Takes just one line out of input_. Further lines that came in the same read stay there,
        // and the next read() finds them without waiting for the peer.
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Kept in a member because the buffer given to async_write only points at the text, which
        // must outlive this call.
        answer_ = LinkControl::apply(link_, line) + "\n";
        net::async_write(socket_, net::buffer(answer_),
                         [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                             if (!ec) self->read();
                         });
    }

    tcp::socket socket_;
    LinkSimulator& link_;
    net::streambuf input_;
    std::string answer_;
};

}  // namespace

LinkControl::LinkControl(net::io_context& context, const tcp::endpoint& at, LinkSimulator& link)
    : acceptor_(context, at), address_(acceptor_.local_endpoint()), link_(link)
{
    accept();
}

void LinkControl::accept()
{
    acceptor_.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        // Destroying the acceptor aborts the pending accept, and this handler may then run with no
        // LinkControl left, so it returns before touching a member.
        if (ec == net::error::operation_aborted) return;
        if (!ec) std::make_shared<ControlSession>(std::move(socket), link_)->read();
        accept();
    });
}

std::string LinkControl::apply(LinkSimulator& link, const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    try {
        // Parsed for every command, as those without settings insist on an empty list: "clear now"
        // is answered as an unknown command and clears nothing.
        const auto args = arguments(in);
        auto& rules = link.rules();
        if (command == "shape")
            rules.shape(shapingFrom(args));
        else if (command == "fault" && !link.framed())
            return "error: this link carries bytes only (--raw): it cannot see requests to fault";
        else if (command == "fault")
            rules.addFault(faultFrom(args));
        else if (command == "clear" && args.empty())
            rules.clearFaults();
        else if (command == "reset-stats" && args.empty())
            rules.resetStats();
        else if (command == "close" && args.empty())
            link.closeConnections();
        else if (command == "stats" && args.empty()) {
            const auto stats = rules.stats();
            return "up=" + std::to_string(stats.up) + " down=" + std::to_string(stats.down) +
                   " requests=" + std::to_string(stats.requests);
        } else
            return "error: unknown command '" + line + "' (shape, fault, clear, stats, reset-stats, close)";
    } catch (const BadCommand& e) {
        return std::string("error: ") + e.what();
    }
    return "ok";
}

std::string LinkControl::send(const std::string& hostPort, const std::string& line)
{
    net::io_context context;
    tcp::socket socket(context);
    boost::system::error_code ec;
    tcp::endpoint at;
    try {
        at = LinkSimulator::parseEndpoint(hostPort);
    } catch (const std::invalid_argument& e) {
        // Callers are promised a std::runtime_error, which std::invalid_argument is not.
        throw std::runtime_error(e.what());
    }
    socket.connect(at, ec);
    if (ec) throw std::runtime_error("cannot reach the link's control port " + hostPort + ": " + ec.message());
    net::write(socket, net::buffer(line + "\n"), ec);
    net::streambuf input;
    // Reads only if the write worked, so the one check below covers a failed write as well as a
    // peer that closes before sending its newline.
    if (!ec) net::read_until(socket, input, '\n', ec);
    if (ec) throw std::runtime_error("no answer from the link's control port " + hostPort + ": " + ec.message());
    std::istream in(&input);
    std::string answer;
    std::getline(in, answer);
    return answer;
}

}  // namespace velmora::link
