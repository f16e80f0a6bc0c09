using UnrealBuildTool;

// The plug-in's code that names PCG classes, apart from the core module so that the core loads in
// a project without the PCG plug-in.
public class CorvantisUnrealPcg : ModuleRules
{
	public CorvantisUnrealPcg(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PrivateDependencyModuleNames.AddRange(new string[]
		{
			"Core",
			"CoreUObject",
			"Engine",
			"UnrealEd",
			"AssetRegistry",
			"AssetTools",
			"Json",
			"PCG",
			"ToolsetRegistry",
			"CorvantisUnreal",
		});
	}
}
