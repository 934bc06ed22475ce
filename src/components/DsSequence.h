// A server sequence named on a connection component: hands out its next
// value and the SQL that reads its current value.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "rtl/Classes.h"

class TDsConnection;

class TDsSequence : public TComponent {
public:
    explicit TDsSequence(TComponent* AOwner);
    // Leaves its connection's sequence list.
    ~TDsSequence() override;

    TDsConnection* GetConnection() const { return FConnection; }
    // Moves the sequence to another connection's list.
    void SetConnection(TDsConnection* Value);
    const std::string& GetSequenceName() const { return FSequenceName; }
    void SetSequenceName(const std::string& Value);
    int32_t GetBlockSize() const { return FBlockSize; }
    void SetBlockSize(int32_t Value);

    // The server's next value. Without a low-level sequence (no connection,
    // or not connected) there is no value to give: "Connection is not opened
    // yet".
    int64_t GetNextValue();
    // The SQL expression of the current value; "IMPLEMENT" without a
    // low-level sequence.
    std::string GetCurrentValueSQL();
    // Releases the low-level sequence (the connection disconnects).
    void DropSequence() { FSequence.reset(); }
    // The low-level sequence, when one is made.
    const IDsSequencePtr& GetSequence() const { return FSequence; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Makes the low-level sequence when the connection holds a connection.
    void TryCreateSequence();

    IDsSequencePtr FSequence;
    TDsConnection* FConnection = nullptr;
    std::string FSequenceName;
    int32_t FBlockSize = 1;
};
