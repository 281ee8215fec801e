#pragma once

// Puts a test in one of the operator's languages as the system would choose it. On Linux the test
// changes the locale in place and may try every language; on Windows the user's interface
// language is the run's own (wine takes it from LC_ALL, which the test's registration sets), so
// a run tries that one only.

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarnwick::testing {

inline const char* const Spanish = "es_ES.UTF-8";
inline const char* const English = "en_US.UTF-8";

// The locales this run can be put in.
inline std::vector<std::string> languagesOfThisRun() {
#ifdef _WIN32
    const char* run = std::getenv("LC_ALL");
    return {run != nullptr ? run : ""};
#else
    return {Spanish, English};
#endif
}

// In `locale` for its lifetime; `entered()` is false when the system lacks that locale.
class InLanguage {
  public:
    explicit InLanguage(const std::string& locale) {
#ifdef _WIN32
        const char* run = std::getenv("LC_ALL");
        entered_ = run != nullptr && locale == run;
#else
        // LANGUAGE would take the place of the locale's own language.
        if (const char* language = std::getenv("LANGUAGE")) {
            language_ = language;
            unsetenv("LANGUAGE");
        }
        saved_ = std::setlocale(LC_ALL, nullptr);
        entered_ = std::setlocale(LC_ALL, locale.c_str()) != nullptr;
#endif
    }
    ~InLanguage() {
#ifndef _WIN32
        std::setlocale(LC_ALL, saved_.c_str());
        if (!language_.empty()) {
            setenv("LANGUAGE", language_.c_str(), 1);
        }
#endif
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

    bool entered() const {
        return entered_;
    }

  private:
    bool entered_ = false;
    std::string saved_;
    std::string language_;
};

}  // namespace tarnwick::testing
