/*
 * Wraps a database sequence as a component tied to a connection component. The underlying sequence
 * object is created lazily: setters and getters attempt it, and nothing happens until a connection
 * is set and has its dbc connection. Name and block size set earlier are kept and passed on at
 * creation.
 */
#include "components/DsSequence.h"

#include "components/DsConnection.h"
#include "dbc/DsMessages.h"

TDsSequence::TDsSequence(TComponent* AOwner) : TComponent(AOwner) {}

TDsSequence::~TDsSequence() {
    if (FConnection) FConnection->UnregisterSequence(this);
}

void TDsSequence::SetConnection(TDsConnection* Value) {
    if (Value == FConnection) return;
    // Dropped first because TryCreateSequence keeps an existing object, which would still belong
    // to the previous connection.
    FSequence.reset();
    TDsConnection* previous = FConnection;
    FConnection = Value;
    if (previous) {
        previous->UnregisterSequence(this);
        previous->RemoveFreeNotification(this);
    }
    if (FConnection) {
        FConnection->RegisterSequence(this);
        FConnection->FreeNotification(this);
    }
    TryCreateSequence();
}

void TDsSequence::SetSequenceName(const std::string& Value) {
    FSequenceName = Value;
    TryCreateSequence();
    // Needed for an object that existed before this call, since TryCreateSequence leaves that one
    // untouched.
    if (FSequence) FSequence->SetName(Value);
}

void TDsSequence::SetBlockSize(int32_t Value) {
    FBlockSize = Value;
    TryCreateSequence();
    if (FSequence) FSequence->SetBlockSize(Value);
}

void TDsSequence::TryCreateSequence() {
    if (FSequence || !FConnection || !FConnection->GetDbcConnection()) return;
    FSequence = FConnection->GetDbcConnection()->CreateSequence(FSequenceName, FBlockSize);
}

int64_t TDsSequence::GetNextValue() {
    TryCreateSequence();
    // A key filled with a made-up value would collide; refuse instead.
    if (!FSequence) throw EDsDatabaseError(SConnectionIsNotOpened);
    return FSequence->GetNextValue();
}

std::string TDsSequence::GetCurrentValueSQL() {
    TryCreateSequence();
    return FSequence ? FSequence->CurrentValueExpression() : "IMPLEMENT";
}

void TDsSequence::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FConnection) {
        // Cleared so that the destructor and later calls do not reach a destroyed connection.
        FConnection = nullptr;
        FSequence.reset();
    }
}
