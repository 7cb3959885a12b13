/*
 * Turns a response into one line of text, chosen by its outcome.
 */
#include "platform/HttpResponse.h"

namespace platform {

std::string HttpResponse::Describe() const {
    switch (outcome) {
        case Outcome::Status:
            return "status " + std::to_string(status);
        case Outcome::TransportFailure:
            return "transport failure: " + error;
        case Outcome::Timeout:
            return "timeout: " + error;
        case Outcome::Cancelled:
            return "cancelled: " + error;
    }
    // Reached only when outcome holds a value outside the enum.
    return error;
}

}  // namespace platform
