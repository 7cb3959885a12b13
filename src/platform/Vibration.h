#pragma once

namespace platform {

// The device's vibration motor. Until the host installs one in its world with SetCurrent
// (each world has its own), Current() does nothing.
class Vibration {
public:
    Vibration() = default;
    // Uninstalls itself if it is the current world's service.
    virtual ~Vibration();
    Vibration(const Vibration&) = delete;
    Vibration& operator=(const Vibration&) = delete;

    static Vibration& Current();
    // nullptr restores the built-in service. The caller keeps ownership.
    static void SetCurrent(Vibration* vibration);

    // A short buzz, unless the player turned vibration off.
    virtual void Vibrate() = 0;
    // A buzz of about this many milliseconds; a service without timed buzzes gives its short one.
    virtual void Vibrate(int milliseconds) {
        (void)milliseconds;
        Vibrate();
    }

protected:
    // Preference "Vibration" is not 0 (on when missing or without a world).
    static bool EnabledByPlayer();
};

}  // namespace platform
