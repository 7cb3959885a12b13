#pragma once

#include <string>
#include <utility>

namespace platform {

// How one GET ended: the server's status, or why there is none.
struct HttpResponse {
    enum class Outcome {
        // The server answered; `status` holds its code, whatever it is.
        Status,
        // No answer came back: no connection, name not resolved, refused, TLS failure, or an
        // address the client does not fetch.
        TransportFailure,
        // No complete answer within the request's time-out.
        Timeout,
        // The request was withdrawn before it ended (by its owner, or by the client closing).
        Cancelled,
    };

    Outcome outcome = Outcome::Cancelled;
    int status = 0;
    // Why there is no status, for the log; empty for a status.
    std::string error;

    static HttpResponse WithStatus(int code) { return {Outcome::Status, code, {}}; }
    static HttpResponse Failed(Outcome outcome, std::string error) {
        return {outcome, 0, std::move(error)};
    }

    // A status from 200 to 299.
    bool IsSuccessStatus() const {
        return outcome == Outcome::Status && status >= 200 && status <= 299;
    }
    // One line for logs and dumps: "status 404", "timeout: ...".
    std::string Describe() const;
};

}  // namespace platform
