#pragma once

#include "Editor/EditorEngine.h"
#include "StandIn/EditorTransactions.h"

// One undo step for everything changed while it lives.
class UNREALED_API FScopedTransaction
{
public:
	explicit FScopedTransaction(const FText& SessionName, bool bShouldActuallyTransact = true) : bActive(bShouldActuallyTransact)
	{
		if (bActive)
			UE::StandIn::BeginTransaction(SessionName);
	}
	FScopedTransaction(const TCHAR* TransactionContext, const FText& SessionName, UObject* PrimaryObject, bool bShouldActuallyTransact = true)
		: FScopedTransaction(SessionName, bShouldActuallyTransact)
	{
	}
	~FScopedTransaction()
	{
		if (bActive)
			UE::StandIn::EndTransaction();
	}
	FScopedTransaction(const FScopedTransaction&) = delete;
	FScopedTransaction& operator=(const FScopedTransaction&) = delete;

	// Puts back what was recorded so far; the scope's end then keeps no undo step.
	void Cancel()
	{
		if (bActive)
			UE::StandIn::CancelTransaction();
	}
	bool IsOutstanding() const { return bActive && UE::StandIn::IsTransactionOpen(); }

private:
	bool bActive;
};
