#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"

class FCorvantisMcpServer;

// The connection panel inside the "Corvantis" tab. The server outlives every panel.
class SCorvantisPanel : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCorvantisPanel) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, FCorvantisMcpServer* InServer);
	FCorvantisMcpServer* GetServer() const { return Server; }

private:
	FCorvantisMcpServer* Server = nullptr;
};
