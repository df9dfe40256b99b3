#include "FitEndpoint.h"

#include "Composition.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace tune {

const char* const kNoCaptureReason =
    "Fit needs the camera frames: start skyplan-tune with --capture COMP:PORT "
    "(the capture's MultiCaptureDataOut)";

namespace {

using nlohmann::json;

void oneLine(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    res.set_content(message + "\n", "text/plain; charset=utf-8");
}

json seamJson(const SeamFigure& seam)
{
    json out = {{"pair", seam.pair},
                {"fitted", seam.fitted},
                {"overlap", seam.overlapPixels},
                {"before", seam.before},
                {"after", seam.after}};
    if (!seam.problem.empty())
        out["problem"] = seam.problem;
    return out;
}

int slotOf(const std::string& letter)
{
    return letter.size() == 1 && letter[0] >= 'A' && letter[0] < 'A' + skyplan::kSlotCount
        ? letter[0] - 'A'
        : -1;
}

} // namespace

FitEndpoint::FitEndpoint(ComponentLink& component, const ComponentDescription& description,
                         CaptureLink* capture, const std::atomic<bool>& stopping)
    : m_component(component)
    , m_description(description)
    , m_capture(capture)
    , m_stopping(stopping)
{ }

json FitEndpoint::stateJson() const
{
    if (!m_capture)
        return json{{"available", false}, {"reason", kNoCaptureReason}};
    return json{{"available", true},
                {"port", m_capture->portSpec()},
                {"connected", m_capture->connected()},
                {"problem", m_capture->problem()},
                {"records", m_capture->latest()->sequence}};
}

std::string FitEndpoint::seamsJson(int* status)
{
    *status = 200;
    std::shared_ptr<const CaptureRecord> record = m_capture->latest();
    if (record->sequence == 0) {
        *status = 409;
        return "no record has arrived from " + m_capture->portSpec() + " yet";
    }
    ComponentStatus component = m_component.status();
    if (!component.problem.empty()) {
        *status = 502;
        return component.problem;
    }
    std::lock_guard<std::mutex> lock(m_seamMutex);
    // The figures change with the record or the values, not between polls.
    if (record->sequence == m_seamSequence && component.values == m_seamValues)
        return m_seamAnswer;
    std::vector<SeamFigure> seams;
    std::string problem =
        measureSeams(record->frames(), m_description.controls, component.values, &seams);
    if (!problem.empty()) {
        *status = 409;
        return problem;
    }
    json pairs = json::array();
    for (const SeamFigure& seam : seams)
        pairs.push_back(seamJson(seam));
    m_seamSequence = record->sequence;
    m_seamValues = component.values;
    m_seamAnswer = json{{"record", record->sequence}, {"seams", pairs}}.dump();
    return m_seamAnswer;
}

std::string FitEndpoint::fitJson(int* status)
{
    *status = 200;
    std::unique_lock<std::mutex> one(m_fitting, std::try_to_lock);
    if (!one.owns_lock()) {
        *status = 409;
        return "a fit is already running";
    }
    std::shared_ptr<const CaptureRecord> record = m_capture->latest();
    if (record->sequence == 0) {
        *status = 409;
        return "no record has arrived from " + m_capture->portSpec() + " yet";
    }
    ComponentStatus component = m_component.status();
    if (!component.problem.empty()) {
        *status = 502;
        return component.problem;
    }
    const auto began = std::chrono::steady_clock::now();
    PlacementProposal proposal;
    std::string problem =
        proposePlacement(record->frames(), m_description.controls, component.values, &proposal);
    if (!problem.empty()) {
        *status = 409;
        return "cannot fit: " + problem;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    json changes = json::array();
    for (const auto& change : proposal.changes)
        changes.push_back({{"name", change.name},
                           {"current", change.current},
                           {"proposed", change.proposed},
                           {"changed", change.changed}});
    json pairs = json::array();
    for (const SeamFigure& seam : proposal.seams)
        pairs.push_back(seamJson(seam));
    return json{
        {"record", record->sequence}, {"seconds", seconds}, {"changes", changes}, {"seams", pairs}}
        .dump();
}

void FitEndpoint::routes(httplib::Server& server)
{
    auto answer = [this](std::string (FitEndpoint::*what)(int*)) {
        return [this, what](const httplib::Request&, httplib::Response& res) {
            if (!m_capture)
                return oneLine(res, 409, kNoCaptureReason);
            int status = 200;
            std::string body = (this->*what)(&status);
            if (status != 200)
                return oneLine(res, status, body);
            res.set_content(body, "application/json");
        };
    };
    server.Post("/api/fit", answer(&FitEndpoint::fitJson));
    server.Get("/api/seams", answer(&FitEndpoint::seamsJson));

    server.Get("/camera.mjpg", [this](const httplib::Request& req, httplib::Response& res) {
        if (!m_capture)
            return oneLine(res, 404,
                           "no capture port: start skyplan-tune with --capture COMP:PORT");
        const int slot = slotOf(req.get_param_value("slot"));
        if (slot < 0)
            return oneLine(res, 400, "camera.mjpg needs ?slot=A ... H");
        auto last = std::make_shared<std::uint64_t>(0);
        res.set_chunked_content_provider(
            "multipart/x-mixed-replace; boundary=frame",
            [this, last, slot](std::size_t, httplib::DataSink& sink) {
                SlotPicture picture;
                // Wake now and then to notice a closed page or a stopping server.
                while (!m_stopping) {
                    if (!sink.is_writable())
                        return false;
                    if (!m_capture->waitNewer(*last, slot, std::chrono::milliseconds(250), picture))
                        continue;
                    *last = picture.sequence;
                    if (!picture.jpeg)
                        continue; // the slot has no picture in this record
                    std::string head = "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                        std::to_string(picture.jpeg->size()) + "\r\n\r\n";
                    return sink.write(head.data(), head.size()) &&
                        sink.write(picture.jpeg->data(), picture.jpeg->size()) &&
                        sink.write("\r\n", 2);
                }
                sink.done();
                return true;
            });
    });
}

} // namespace tune
