#include "Panels/CorvantisPanel.h"

void SCorvantisPanel::Construct(const FArguments& InArgs, FCorvantisMcpServer* InServer)
{
	Server = InServer;
	// Status line, start and stop buttons and the activity list come with the editor panels.
}
