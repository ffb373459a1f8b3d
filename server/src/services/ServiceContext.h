#pragma once

#include <filesystem>
#include <string>

namespace velmora {

class Clock;
class PasswordHasher;
class SmsGateway;
class Store;

struct ServerSettings {
    // Every new user starts with this PIN; the app forces a change when it is accepted.
    std::string defaultPin = "1234";
    std::string appVersion = "1.0.0";
    std::filesystem::path uploadsDir = "uploads";
    std::filesystem::path imagesDir;
};

// What the services share: the store, time, the SMS gateway, the hasher and the settings.
struct ServiceContext {
    Store& store;
    const Clock& clock;
    SmsGateway& sms;
    const PasswordHasher& hasher;
    ServerSettings settings;
};

}  // namespace velmora
