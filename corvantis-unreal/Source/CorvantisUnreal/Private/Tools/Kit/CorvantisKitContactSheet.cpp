#include "Tools/Kit/CorvantisKitContactSheet.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/CorvantisKitAnalyzer.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/Base64.h"
#include "Misc/ObjectThumbnail.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "StaticMeshCompiler.h"
#include "UObject/UObjectGlobals.h"

namespace
{
constexpr int32 TileSide = 192;
constexpr int32 MaxColumns = 4;
constexpr int32 MaxTiles = 16;
constexpr uint8 BackgroundLevel = 28;
constexpr uint8 GridLevel = 90;

bool ContainsIgnoringCase(const TArray<FString>& List, const FString& Text)
{
	return List.ContainsByPredicate([&Text](const FString& Known) { return Known.Equals(Text, ESearchCase::IgnoreCase); });
}

// The families and names asked for, or else the doubtful families of the analysis.
TArray<FString> ReadWanted(const TSharedPtr<FJsonObject>& Args, const FKit& Kit, bool& bOutFromReview)
{
	TArray<FString> Wanted = GetStringListArg(Args, TEXT("families"));
	for (const FString& Name : GetStringListArg(Args, TEXT("names")))
	{
		if (!ContainsIgnoringCase(Wanted, Name))
		{
			Wanted.Add(Name);
		}
	}
	bOutFromReview = Wanted.Num() == 0;
	const TArray<TSharedPtr<FJsonValue>>* Review = nullptr;
	if (bOutFromReview && Kit.Analysis.IsValid() && Kit.Analysis->TryGetArrayField(TEXT("review"), Review) && Review)
	{
		for (const TSharedPtr<FJsonValue>& Entry : *Review)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			FString Family;
			if (Entry.IsValid() && Entry->TryGetObject(Object) && Object && Object->IsValid() && (*Object)->TryGetStringField(TEXT("family"), Family) &&
				!ContainsIgnoringCase(Wanted, Family))
			{
				Wanted.Add(Family);
			}
		}
	}
	return Wanted;
}

// "max" rounded half up and kept within 1 to 16 before it becomes a whole number, so any value a
// client sends (1e300 included) is a tile count.
int32 ReadMaxTiles(const TSharedPtr<FJsonObject>& Args)
{
	const double Rounded = FMath::FloorToDouble(GetNumberArg(Args, TEXT("max"), MaxTiles) + 0.5);
	if (Rounded != Rounded)
	{
		return MaxTiles;
	}
	return (int32)FMath::Clamp(Rounded, 1.0, (double)MaxTiles);
}

// The groups share the tiles pass by pass; from the review only the first pass runs, one piece a family.
TArray<const FKitMesh*> PickTiles(const TArray<TArray<const FKitMesh*>>& Groups, int32 Max, bool bFromReview)
{
	TArray<const FKitMesh*> Picked;
	for (int32 Pass = 0; Picked.Num() < Max && (Pass == 0 || !bFromReview); ++Pass)
	{
		bool bPickedAny = false;
		for (const TArray<const FKitMesh*>& Group : Groups)
		{
			if (Pass < Group.Num() && Picked.Num() < Max)
			{
				Picked.Add(Group[Pass]);
				bPickedAny = true;
			}
		}
		if (!bPickedAny)
		{
			break;
		}
	}
	return Picked;
}

TSharedPtr<FJsonObject> MakeLegendEntry(int32 Tile, const FKitMesh& Mesh)
{
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetNumberField(TEXT("tile"), Tile);
	Entry->SetStringField(TEXT("name"), Mesh.Name);
	Entry->SetStringField(TEXT("family"), Mesh.Family);
	Entry->SetStringField(TEXT("size_cm"), FString::Printf(TEXT("%.0f x %.0f x %.0f"), Mesh.Size.X, Mesh.Size.Y, Mesh.Size.Z));
	Entry->SetStringField(TEXT("guess"), Mesh.GetRoleText());
	Entry->SetNumberField(TEXT("confidence"), RoundToHundredths(Mesh.Confidence));
	return Entry;
}

struct FSheet
{
	int32 Width = 0;
	int32 Height = 0;
	TArray<uint8> Pixels; // blue, green, red, alpha

	FSheet(int32 Tiles)
	{
		const int32 Columns = FMath::Min(Tiles, MaxColumns);
		Width = Columns * TileSide;
		Height = (Tiles + Columns - 1) / Columns * TileSide;
		Pixels.SetNum(Width * Height * 4);
		for (int32 Pixel = 0; Pixel < Width * Height; ++Pixel)
		{
			SetPixel(Pixel, BackgroundLevel, BackgroundLevel, BackgroundLevel);
		}
	}

	void SetPixel(int32 Pixel, uint8 Blue, uint8 Green, uint8 Red)
	{
		uint8* Out = Pixels.GetData() + (int64)Pixel * 4;
		Out[0] = Blue;
		Out[1] = Green;
		Out[2] = Red;
		Out[3] = 255;
	}

	// The thumbnail's top-left part that fits, centred in the tile; nothing for a thumbnail without
	// the pixels its size promises.
	void DrawThumbnail(int32 Tile, FObjectThumbnail& Thumbnail)
	{
		const int32 ThumbWidth = Thumbnail.GetImageWidth();
		const int32 ThumbHeight = Thumbnail.GetImageHeight();
		if (ThumbWidth < 1 || ThumbHeight < 1)
		{
			return;
		}
		const TArray<uint8>& Data = Thumbnail.GetUncompressedImageData();
		if ((int64)Data.Num() < (int64)ThumbWidth * ThumbHeight * 4)
		{
			return;
		}
		const int32 Columns = Width / TileSide;
		const int32 CopyWidth = FMath::Min(ThumbWidth, TileSide);
		const int32 CopyHeight = FMath::Min(ThumbHeight, TileSide);
		const int32 Left = Tile % Columns * TileSide + (TileSide - CopyWidth) / 2;
		const int32 Top = Tile / Columns * TileSide + (TileSide - CopyHeight) / 2;
		for (int32 Y = 0; Y < CopyHeight; ++Y)
		{
			for (int32 X = 0; X < CopyWidth; ++X)
			{
				const uint8* In = Data.GetData() + ((int64)Y * ThumbWidth + X) * 4;
				SetPixel((Top + Y) * Width + Left + X, In[0], In[1], In[2]);
			}
		}
	}

	// Lines along every tile's left and top edges, none along the picture's right and bottom.
	void DrawGrid()
	{
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				if (X % TileSide == 0 || Y % TileSide == 0)
				{
					SetPixel(Y * Width + X, GridLevel, GridLevel, GridLevel);
				}
			}
		}
	}
};

// The picked meshes, loaded; a mesh just loaded is still compiling in the background and would draw
// nothing (a bare tile), so their compilation is finished before any is rendered.
TArray<UObject*> LoadCompiled(const TArray<const FKitMesh*>& Picked)
{
	TArray<UObject*> Assets;
	TArray<UStaticMesh*> Meshes;
	for (const FKitMesh* Mesh : Picked)
	{
		UObject* Asset = StaticLoadObject(UObject::StaticClass(), nullptr, *Mesh->Path, nullptr, LOAD_NoWarn | LOAD_Quiet);
		Assets.Add(Asset);
		if (UStaticMesh* StaticMesh = Cast<UStaticMesh>(Asset))
		{
			Meshes.AddUnique(StaticMesh);
		}
	}
	FStaticMeshCompilingManager::Get().FinishCompilation(Meshes);
	return Assets;
}

void RenderTile(FSheet& Sheet, int32 Tile, UObject* Asset)
{
	if (!Asset)
	{
		return;
	}
	FObjectThumbnail Thumbnail;
	ThumbnailTools::RenderThumbnail(Asset, TileSide, TileSide, ThumbnailTools::EThumbnailTextureFlushMode::NeverFlush, nullptr, &Thumbnail);
	Sheet.DrawThumbnail(Tile, Thumbnail);
}

bool EncodeJpeg(const FSheet& Sheet, TArray64<uint8>& OutJpeg)
{
	IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::JPEG);
	if (!Wrapper.IsValid() || !Wrapper->SetRaw(Sheet.Pixels.GetData(), Sheet.Pixels.Num(), Sheet.Width, Sheet.Height, ERGBFormat::BGRA, 8))
	{
		return false;
	}
	OutJpeg = Wrapper->GetCompressed(85);
	return OutJpeg.Num() > 0;
}
} // namespace

FCorvantisToolResult HandleKitContactSheet(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	const FString TooMany = FindOverBatchArg(Args, {TEXT("families"), TEXT("names")});
	if (!TooMany.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::TooMany, TooMany);
	}
	bool bFromReview = false;
	const TArray<FString> Wanted = ReadWanted(Args, Kit, bFromReview);
	if (Wanted.Num() == 0)
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TEXT("Nothing to show: the kit has no doubtful family. Pass families or names from analyze_kit."));
	}

	TArray<TArray<const FKitMesh*>> Groups;
	TArray<FString> NotFound;
	for (const FString& Entry : Wanted)
	{
		TArray<const FKitMesh*> Group;
		for (const FKitMesh& Mesh : Kit.Meshes)
		{
			if (Mesh.Name.Equals(Entry, ESearchCase::IgnoreCase) || Mesh.Family.Equals(Entry, ESearchCase::IgnoreCase))
			{
				Group.Add(&Mesh);
			}
		}
		if (Group.Num() == 0)
		{
			NotFound.Add(Entry);
		}
		else
		{
			Groups.Add(MoveTemp(Group));
		}
	}
	const TArray<const FKitMesh*> Picked = PickTiles(Groups, ReadMaxTiles(Args), bFromReview);
	if (Picked.Num() == 0)
	{
		// The names as the capped lists give them: the first ten, and how many more.
		constexpr int32 MaxNamed = 10;
		TArray<FString> Named(NotFound.GetData(), FMath::Min(NotFound.Num(), MaxNamed));
		const FString More = NotFound.Num() > MaxNamed ? FString::Printf(TEXT(" and %d more"), NotFound.Num() - MaxNamed) : FString();
		return MakeToolError(CorvantisToolCode::NotFound,
			FString::Printf(TEXT("No mesh or family named %s%s in the kit (see analyze_kit)."), *FString::Join(Named, TEXT(", ")), *More));
	}

	FSheet Sheet(Picked.Num());
	TArray<TSharedPtr<FJsonValue>> Legend;
	const TArray<UObject*> Assets = LoadCompiled(Picked);
	for (int32 Tile = 0; Tile < Picked.Num(); ++Tile)
	{
		Legend.Add(MakeShared<FJsonValueObject>(MakeLegendEntry(Tile + 1, *Picked[Tile])));
		RenderTile(Sheet, Tile, Assets[Tile]);
	}
	Sheet.DrawGrid();
	TArray64<uint8> Jpeg;
	if (!EncodeJpeg(Sheet, Jpeg))
	{
		return MakeToolError(CorvantisToolCode::Failed, TEXT("Could not encode the contact sheet."));
	}

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("kit_name"), Kit.Name);
	Result->SetArrayField(TEXT("legend"), Legend);
	if (NotFound.Num() > 0)
	{
		TArray<TSharedPtr<FJsonValue>> NotFoundValues;
		for (const FString& Entry : NotFound)
		{
			NotFoundValues.Add(MakeShared<FJsonValueString>(Entry));
		}
		SetCappedListField(*Result, TEXT("not_found"), NotFoundValues);
	}
	Result->SetStringField(TEXT("image_mime"), TEXT("image/jpeg"));
	Result->SetStringField(TEXT("image_base64"), FBase64::Encode(Jpeg.GetData(), (uint32)Jpeg.Num()));
	Result->SetStringField(TEXT("next"),
		TEXT(
			"The picture shows the tiles in the legend's order (left to right, top to bottom). For each family say what it is and set it with set_kit_roles { family: role } in one call: facade:wall|window|door|corner|roof, road:lane|sidewalk|curb|marking, prop:street|rooftop|facade, building, building:base|middle|top, tree, ground, or exclude when it is not for a city."));
	return MarkToolOk(Result);
}

void RegisterKitContactSheetTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Sheet;
	Sheet.Add(TEXT("families"), StringArrayProp(TEXT("Families (from analyze_kit) to see. Empty: one piece of each doubtful family in manifest.review.")));
	Sheet.Add(TEXT("names"), StringArrayProp(TEXT("Or meshes by name.")));
	Sheet.Add(TEXT("max"), NumberProp(TEXT("Tiles in the picture, up to 16. Default 16.")));
	Sheet.Add(TEXT("folder"), StringProp(TEXT("The kit's folder. Empty: the active kit.")));
	Sheet.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile name.")));
	Sheet.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Registry.Add({
		.Name = TEXT("kit_contact_sheet"),
		.Description = TEXT(
			"Read only: ONE picture of up to 16 meshes of a kit (thumbnails in a grid), with a legend tile -> name, family, size and the analyzer's guess, to see what a doubtful family really is. Call it only for manifest.review (or families the user asks about), then set_kit_roles."),
		.Properties = Sheet,
		.Hint = ECorvantisToolHint::ReadOnly,
		.bLongRunning = true,
		.Handler = &HandleKitContactSheet,
	});
}
