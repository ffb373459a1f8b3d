/*
 * Builds the whole metrics page anew at each scrape, with every section appended to one
 * MetricsText. A std::exception from the store's counts is caught and shown as velmora_store_up 0,
 * so the other sections still go out. The page keeps references to the request metrics, store and
 * clock, which must outlive it.
 */
#include "services/ops/MetricsPage.h"

#include "http/ServerLog.h"
#include "security/Clock.h"
#include "services/access/Sessions.h"
#include "store/SqlStore.h"

#include <sys/resource.h>
#include <filesystem>
#include <system_error>

namespace velmora {

namespace {

// Entries of /proc/self/fd, less the one the listing itself holds open.
double descriptorsInUse()
{
    std::error_code error;
    double count = -1;
    // The count starts at -1 to take off the listing's own descriptor, so 12 entries give 11. The
    // error_code forms keep a failed listing from throwing out of render; it shows as 0.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++count;
    return error ? 0 : std::max(0.0, count);
}

}  // namespace

MetricsPage::MetricsPage(const RequestMetrics& requests, Store& store, const Clock& clock,
                         std::function<SmsCounts()> sms)
    : requests_(requests), store_(store), clock_(clock), sms_(std::move(sms))
{
}

std::string MetricsPage::render() const
{
    MetricsText out;
    requests_.write(out);
    out.family("velmora_store_statement_duration_seconds", "histogram",
               "Store statements, from asking for a connection to the last row.");
    // This snapshot is taken before writeStore asks for its counts, so those statements can show
    // up in the next scrape at the earliest.
    out.histogram("velmora_store_statement_duration_seconds", {}, SqlStore::statementTimes().snapshot());
    writeStore(out);
    if (sms_) writeSms(out, sms_());
    writeProcess(out);
    return out.text();
}

void MetricsPage::writeSms(MetricsText& out, const SmsCounts& sms)
{
    out.family("velmora_sms_sent_total", "counter", "SMS texts the gateway took.");
    // A double holds whole numbers exactly up to 2^53, so the cast loses nothing until a counter
    // passes that.
    out.sample("velmora_sms_sent_total", {}, static_cast<double>(sms.sent));
    out.family("velmora_sms_failed_total", "counter", "SMS texts the gateway could not send.");
    out.sample("velmora_sms_failed_total", {}, static_cast<double>(sms.failed));
}

void MetricsPage::writeStore(MetricsText& out) const
{
    bool up = true;
    double sessions = 0, waiting = 0;
    try {
        // Both counts are read before any gauge is written: if the second throws, the first is
        // dropped too and the page shows neither.
        sessions = static_cast<double>(store_.countSessions(clock_.now() - Sessions::kLifetimeSeconds));
        waiting = static_cast<double>(store_.countAllWaitingMessages());
    } catch (const std::exception& error) {
        up = false;
        ServerLog::error(std::string("metrics: the store did not answer: ") + error.what());
    }
    out.family("velmora_store_up", "gauge", "1 when the store answered this scrape's counts.");
    out.sample("velmora_store_up", {}, up ? 1 : 0);
    // The two gauges are left out rather than written as 0, which would read as a real count of no
    // sessions and no messages.
    if (!up) return;
    out.family("velmora_sessions_live", "gauge", "Sign-in sessions used within their lifetime.");
    out.sample("velmora_sessions_live", {}, sessions);
    out.family("velmora_messages_waiting", "gauge", "Messages not yet delivered to their recipient.");
    out.sample("velmora_messages_waiting", {}, waiting);
}

void MetricsPage::writeProcess(MetricsText& out)
{
    out.family("process_open_fds", "gauge", "Open file descriptors: connections, store files, the log.");
    out.sample("process_open_fds", {}, descriptorsInUse());
    rlimit limit{};
    // When the limit cannot be read the gauge is absent, not 0.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        out.family("process_max_fds", "gauge", "The soft limit of open file descriptors.");
        out.sample("process_max_fds", {}, static_cast<double>(limit.rlim_cur));
    }
}

}  // namespace velmora
