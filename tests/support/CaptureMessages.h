// Installs a capturing MessageBox sink for the lifetime of the object.
#pragma once

#include "diag/Diag.h"

#include <string>
#include <utility>
#include <vector>

namespace tgtest {

struct CapturedMessage {
    std::string text;
    std::string caption;
};

class CaptureMessages {
  public:
    CaptureMessages() {
        old_ = SetMessageSink([this](const char* text, const char* caption) {
            messages_.push_back({text ? text : "", caption ? caption : ""});
        });
    }
    ~CaptureMessages() { SetMessageSink(std::move(old_)); }
    CaptureMessages(const CaptureMessages&) = delete;
    CaptureMessages& operator=(const CaptureMessages&) = delete;

    const std::vector<CapturedMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

  private:
    MessageSink old_;
    std::vector<CapturedMessage> messages_;
};

} // namespace tgtest
