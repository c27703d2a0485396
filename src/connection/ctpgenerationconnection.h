#pragma once

#include <QReadLocker>
#include <QWriteLocker>

#include "connection/ctpmessages.h"
#include "connection/generationconnection.h"
#include "protocol/protoio.h"

// The connection of a generation that speaks CTP (generations 3 and 4): to the shared
// getters it adds the remaining run time of the state and the auto-start flag of the
// settings, and the preparation of a program start.
template <typename State, typename Settings, auto noPower>
class CtpGenerationConnection : public GenerationConnection<State, Settings, noPower> {
public:
    explicit CtpGenerationConnection(QObject* parent = nullptr)
        : GenerationConnection<State, Settings, noPower>(parent) {}

    int remainingTimeInSec() const override {
        QReadLocker locker(&this->m_lock);
        return int(this->m_pcrState.remainingtimeinsec());
    }
    bool autoStartOn() const override {
        QReadLocker locker(&this->m_lock);
        return this->m_machineSettings.autostarton() != 0;
    }

    // A program about to start: the start date is forgotten and the held state's cycle
    // set to all ones until the device reports the new run.
    void initStartProgram() override {
        this->clearStartDate();
        QWriteLocker locker(&this->m_lock);
        this->m_pcrState.set_cycle(0xFFFFFFFFU);
    }

protected:
    // True when the payload is the action of the given type.
    template <typename Action>
    static bool isAction(const QByteArray& payload, int actionMessage, int type) {
        Action action;
        return CtpMessages::typeOf(payload) == actionMessage &&
               ProtoIO::parseDelimited(action, payload.mid(1)) && int(action.type()) == type;
    }

    // A payload that did not reach the device: when it is the action that sets a run
    // state, the user's play, pause, stop or restart was not taken and is reported. Every
    // other action is a request of the application's own.
    template <typename Action>
    void reportRunCommandNotSent(const QByteArray& payload, int actionMessage, int setState) {
        Action action;
        if (CtpMessages::typeOf(payload) == actionMessage &&
            ProtoIO::parseDelimited(action, payload.mid(1)) && int(action.type()) == setState) {
            emit this->runCommandNotSent(int(action.status()));
        }
    }
};
