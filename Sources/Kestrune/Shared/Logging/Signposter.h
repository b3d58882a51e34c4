#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Named trace intervals around the stages worth timing in a profiler. No
// system tracing facility is attached on this platform, so an interval
// records nothing; it marks where the time goes and costs nothing.
class Signposter {
public:
    // An interval open from its creation until it goes out of scope.
    class Interval {
    public:
        explicit Interval(std::string_view name) : name_(name) {}
        ~Interval() { end(); }
        Interval(const Interval&) = delete;
        Interval& operator=(const Interval&) = delete;

        std::string_view name() const { return name_; }

    private:
        // Where an attached tracer would close the interval.
        void end() noexcept {}

        std::string_view name_;
    };

    Signposter(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    // `name` must outlive the interval (a literal, as a rule).
    Interval beginInterval(std::string_view name) const { return Interval(name); }

private:
    std::string subsystem_;
    std::string category_;
};

} // namespace kestrune
