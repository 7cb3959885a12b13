#pragma once

namespace platform {

// How a step of the store's in-app review flow ended.
enum class ReviewErrorCode {
    NoError = 0,
    // The store cannot run the flow here (no store, no account, no connection).
    Unavailable = 1,
    // The request was wrong: a token used already, or one the store never gave.
    InvalidRequest = 2,
    InternalError = 3,
};

// "ok" for NoError, else "error": the outcome as scripts and dumps name it.
constexpr const char* ReviewOutcomeName(ReviewErrorCode code) {
    return code == ReviewErrorCode::NoError ? "ok" : "error";
}

}  // namespace platform
