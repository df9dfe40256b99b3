// An InPort's look at its writers: a connection whose records have stopped
// coming has its writer's port asked whether it still lists the connection;
// one whose writer no longer does (or no longer exists, or has not answered
// for the give-up time) is forgotten.
#ifndef RTM_DATAPORT_WRITERWATCH_H
#define RTM_DATAPORT_WRITERWATCH_H

#include "dataport/ConnectionHealth.h"

#include <rtm/idl/RTCSkel.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RTC {
namespace dataport {

class WriterWatch {
public:
    using Counter = std::atomic<unsigned long long>;
    // Called on the watch's thread, without its lock.
    using Forget = std::function<void(const std::string& connector_id, const std::string& reason)>;

    explicit WriterWatch(Forget forget);
    ~WriterWatch();
    WriterWatch(const WriterWatch&) = delete;
    WriterWatch& operator=(const WriterWatch&) = delete;

    void watch(const std::string& connector_id, std::vector<PortService_var> writers,
               std::shared_ptr<const Counter> received, double stall_timeout, double give_up_time);
    void unwatch(const std::string& connector_id);

private:
    struct Watched {
        std::vector<PortService_var> writers;
        std::shared_ptr<const Counter> received;
        unsigned long long lastReceived = 0;
        unsigned long stallMs = 100;
        ConnectionHealth health{30.0};
        double giveUpTime = 30.0;
        int unlisted = 0; // checks in a row that found it gone from its writer
    };

    void run();
    // Empty while the writers answer; otherwise why the connection ends.
    std::string check(const std::string& id, Watched& watched);

    Forget m_forget;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, std::shared_ptr<Watched>> m_watched;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_WRITERWATCH_H
