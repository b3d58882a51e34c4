#pragma once

#include <QObject>

namespace velmora {

// Whether the keychain answers, as its client last found out, and the news
// when that changes: what the places that show keys say about a keyring that
// does not answer, and what the services that read keys at launch wait for.
// Lives on the main thread; only the keychain's implementation sets it.
class KeychainAnswers final : public QObject {
    Q_OBJECT

public:
    enum class State {
        // The first request has not been answered yet.
        checking,
        answering,
        // A request went unanswered; every request fails at once until a
        // later check is answered.
        notAnswering,
    };

    State state() const { return state_; }
    void setState(State state);

Q_SIGNALS:
    void stateChanged(KeychainAnswers::State state);

private:
    State state_ = State::checking;
};

} // namespace velmora
