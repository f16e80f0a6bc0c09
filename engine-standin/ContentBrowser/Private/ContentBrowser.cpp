#include "ContentBrowserMenuContexts.h"
#include "Modules/ModuleManager.h"

UClass* UContentBrowserAssetContextMenuContext::StaticClass()
{
	static UClass Class(TEXT("ContentBrowserAssetContextMenuContext"),
		TEXT("/Script/ContentBrowser"),
		UObject::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new UContentBrowserAssetContextMenuContext(); },
		{});
	return &Class;
}

UClass* UContentBrowserFolderContext::StaticClass()
{
	static UClass Class(TEXT("ContentBrowserFolderContext"),
		TEXT("/Script/ContentBrowser"),
		UObject::StaticClass(),
		CLASS_None,
		TEXT(""),
		[]() -> UObject* { return new UContentBrowserFolderContext(); },
		{});
	return &Class;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, ContentBrowser)
