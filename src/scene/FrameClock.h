// The frame clock the view applies on every host tick.  Times are seconds on any clock the
// caller chooses (the host uses a monotonic one); the class reads no clock itself.
#pragma once

class FrameClock {
  public:
    enum class Action {
        Reset,  // step above 2 s: only the time stamp moved (no update, no drawing)
        Accept, // step in (0.01, 2]: clear, Update(dt), Draw, present
        Skip,   // step of 0.01 s or less: nothing; the time carries into the next tick
    };
    struct Result {
        Action action;
        double dt; // seconds since the last accepted frame (also for Reset and Skip)
    };

    static constexpr double kMaxStep = 2.0;
    static constexpr double kMinStep = 0.01;

    // Takes the first time stamp (at the end of a successful scene set-up).
    void Stamp(double now) { stamp_ = now; }

    // One host tick at `now`.  Reset and Accept move the time stamp to `now`.
    Result Tick(double now) {
        const double dt = now - stamp_;
        if (dt > kMaxStep) {
            stamp_ = now;
            return {Action::Reset, dt};
        }
        if (dt > kMinStep) {
            stamp_ = now;
            return {Action::Accept, dt};
        }
        return {Action::Skip, dt};
    }

    double stamp() const { return stamp_; }

  private:
    double stamp_ = 0.0; // never stamped: the first tick resets
};
