#pragma once

#include "CoreMinimal.h"
#include "Engine/DeveloperSettings.h"
#include "CorvantisUnrealSettings.generated.h"

/** Project Settings > Plugins > Corvantis, stored in Config/DefaultEditor.ini. */
UCLASS(config = Editor, defaultconfig, meta = (DisplayName = "Corvantis"))
class CORVANTISUNREAL_API UCorvantisUnrealSettings : public UDeveloperSettings
{
	GENERATED_BODY()

public:
	UCorvantisUnrealSettings();

	virtual FName GetCategoryName() const override;
	virtual FText GetSectionText() const override;

	UPROPERTY(config, EditAnywhere, Category = "MCP",
		meta = (ClampMin = "1024", ClampMax = "65535", ToolTip = "Loopback MCP HTTP port. Keep 8001 so it does not collide with local ai-backend on 8000."))
	int32 McpPort = 8001;

	UPROPERTY(config, EditAnywhere, Category = "MCP", meta = (ToolTip = "Start the MCP listener when the editor finishes loading."))
	bool bAutoStartServer = true;

	UPROPERTY(config, EditAnywhere, Category = "Safety", meta = (ToolTip = "Allow duplicate_actor from Norwenthal."))
	bool bAllowDuplicate = true;

	UPROPERTY(config, EditAnywhere, Category = "Safety",
		meta = (ToolTip = "Allow delete_actors from Norwenthal. One Undo (Ctrl+Z) restores everything a call deleted."))
	bool bAllowDelete = true;

	UPROPERTY(config, EditAnywhere, Category = "Safety",
		meta = (ToolTip =
					"Allow execute_python from Norwenthal (needs the Python Editor Script Plugin). Off by default: any program on this computer that\nreaches the MCP port could run code as you. Turn it on here, in Project Settings > Plugins > Corvantis (Allow Python);\nCorvantis Desktop asks before every script. A request sent by a web page (it carries an Origin header) never runs one."))
	bool bAllowPython = false;

	UPROPERTY(config, EditAnywhere, Category = "Safety",
		meta = (ClampMin = "1", ClampMax = "5000",
			ToolTip =
				"Most actors a single spawn_actors / set_transforms / delete_actors call may touch.\nCalls run on the editor thread, so very large batches freeze the editor while they run."))
	int32 MaxBatchItems = 1000;

	UPROPERTY(config, EditAnywhere, Category = "Safety",
		meta = (ClampMin = "1", ClampMax = "100000",
			ToolTip =
				"Most mesh instances one build_district or add_foliage call may add (trees, cars, and buildings\nwhen a district is too big to be one actor each). Instances are cheap; actors are not."))
	int32 MaxInstances = 20000;
};
