#pragma once

#include "CoreMinimal.h"

DECLARE_DELEGATE(FExecuteAction);
DECLARE_DELEGATE_RetVal(bool, FCanExecuteAction);

// What a menu entry or button does, and whether it is enabled (always, when no condition is bound).
struct FUIAction
{
	FUIAction() = default;
	FUIAction(const FExecuteAction& InExecuteAction) : ExecuteAction(InExecuteAction) {}
	FUIAction(const FExecuteAction& InExecuteAction, const FCanExecuteAction& InCanExecuteAction)
		: ExecuteAction(InExecuteAction), CanExecuteAction(InCanExecuteAction)
	{
	}

	bool CanExecute() const { return !CanExecuteAction.IsBound() || CanExecuteAction.Execute(); }
	// Runs the action when it is bound and enabled, as a click does; true when it ran.
	bool Execute() const
	{
		if (ExecuteAction.IsBound() && CanExecute())
		{
			ExecuteAction.Execute();
			return true;
		}
		return false;
	}
	bool IsBound() const { return ExecuteAction.IsBound(); }

	FExecuteAction ExecuteAction;
	FCanExecuteAction CanExecuteAction;
};
