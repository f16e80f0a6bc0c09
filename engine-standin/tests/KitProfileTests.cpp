// The kit's folder scan, its profile file, the city set-up file, the kit manifest, hand-set roles
// and the kit tools, in an in-process editor with small fixture kits.
#include "KitTestSupport.h"
#include "PluginTestSupport.h"

#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitManifest.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "HAL/FileManager.h"
#include "IImageWrapperModule.h"
#include "Misc/Base64.h"
#include "Modules/ModuleManager.h"
#include "StandInFixture.h"

#include <set>

using KitTest::json;
using KitTest::Mesh;
using KitTest::ParseObject;
using TestSupport::Utf8;
namespace fs = std::filesystem;

namespace
{
std::string ReadBytes(const fs::path& Path)
{
	std::ifstream In(Path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& Path, const std::string& Bytes)
{
	fs::create_directories(Path.parent_path());
	std::ofstream(Path, std::ios::binary) << Bytes;
}

std::vector<std::string> Keys(const json& Object)
{
	std::vector<std::string> Out;
	for (auto It = Object.begin(); It != Object.end(); ++It)
		Out.push_back(It.key());
	return Out;
}
} // namespace

class KitFiles : public FPluginTest
{
protected:
	void SetUp() override { StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n"); }
	void TearDown() override
	{
		UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
		UE::StandIn::SetImageFormatMissing(EImageFormat::JPEG, false);
		FPluginTest::TearDown();
	}

	void Load(const json& Assets)
	{
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(json{{"assets", Assets}}.dump().c_str()), Error)) << Utf8(Error);
	}

	// A small town kit: facade pieces of one family, a lamp in two folders, a road piece and a tree.
	void LoadTown(json Extra = json::array())
	{
		json Town = {Mesh("/Game/Town/SM_Wall_01", 400, 20, 300),
			Mesh("/Game/Town/SM_Wall_02", 400, 20, 300),
			Mesh("/Game/Town/SM_Wall_03", 400, 20, 300),
			Mesh("/Game/Town/SM_Wall_04", 400, 20, 300),
			Mesh("/Game/Town/SM_Window_01", 400, 20, 300),
			Mesh("/Game/Town/Props/SM_Lamp", 30, 30, 400),
			Mesh("/Game/Town/Street/SM_Lamp", 30, 30, 400),
			Mesh("/Game/Town/SM_Road_Lane", 400, 350, 10),
			Mesh("/Game/Town/SM_Tree_Oak", 300, 300, 800),
			{{"path", "/Game/Town/M_Brick"}, {"class", "Material"}}};
		for (const json& Asset : Extra)
			Town.push_back(Asset);
		Load(Town);
	}

	fs::path ProjectPath(const std::string& Relative) { return Project->Dir / Relative; }
	fs::path ProfileFile(const std::string& Name) { return ProjectPath("Norwenthal/Kits/" + Name + ".json"); }

	json ProfileJson(const std::string& Name) { return json::parse(ReadBytes(ProfileFile(Name))); }

	FKit Scan(const std::vector<std::string>& Folders, const std::string& Name = std::string())
	{
		TArray<FString> List;
		for (const std::string& Folder : Folders)
			List.Add(FString(Folder.c_str()));
		FKit Kit;
		FString Error;
		EXPECT_TRUE(ScanKitFolders(List, FString(Name.c_str()), Kit, Error)) << Utf8(Error);
		return Kit;
	}

	const FKitMesh* FindMesh(const FKit& Kit, const char* Path)
	{
		for (const FKitMesh& Mesh : Kit.Meshes)
			if (Mesh.Path == FString(Path))
				return &Mesh;
		return nullptr;
	}

	json Call(const std::string& Tool, const json& Arguments = json::object())
	{
		const TSharedRef<FJsonObject> Result = Server().DispatchTool(FString(Tool.c_str()), ParseObject(Arguments.dump())).ToJson();
		return KitTest::ToJson(Result);
	}
	// The answer's text for arguments as a client sends them, numbers beyond the double range included.
	std::string CallText(const std::string& Tool, const std::string& Arguments)
	{
		FString Text;
		FJsonSerializer::Serialize(Server().DispatchTool(FString(Tool.c_str()), ParseObject(Arguments)).ToJson(),
			TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Utf8(Text);
	}
	bool AnyFileKeptAside()
	{
		for (const auto& Entry : fs::directory_iterator(ProjectPath("Norwenthal/Kits")))
			if (Entry.path().string().find(".unreadable") != std::string::npos)
				return true;
		return false;
	}
};

TEST(KitNaming, FoldersAndFileNames)
{
	struct FCase
	{
		const TCHAR* In;
		const char* Out;
	};
	for (const FCase& C : {FCase{TEXT("MyKit"), "/Game/MyKit"},
			 FCase{TEXT("/Game/MyKit/"), "/Game/MyKit"},
			 FCase{TEXT(" /game/mykit "), "/game/mykit"},
			 FCase{TEXT("/Other/Kit"), "/Other/Kit"},
			 FCase{TEXT("Kits/Town/"), "/Game/Kits/Town"}})
		EXPECT_EQ(Utf8(NormalizeContentFolder(C.In)), C.Out) << Utf8(C.In);
	for (const FCase& C : {FCase{TEXT("My Kit"), "My_Kit"},
			 FCase{TEXT("  My Kit  "), "My_Kit"},
			 FCase{TEXT(""), "Kit"},
			 FCase{TEXT("   "), "Kit"},
			 FCase{TEXT(":*?\"<>|"), "Kit"},
			 FCase{TEXT("a/b\\c"), "abc"},
			 FCase{TEXT("Facades+Props"), "Facades+Props"},
			 FCase{TEXT("v1.2 kit"), "v1.2_kit"},
			 FCase{TEXT("my kit"), "my_kit"}})
		EXPECT_EQ(Utf8(MakeKitFileName(C.In)), C.Out) << Utf8(C.In);
	EXPECT_EQ(Utf8(MakeKitNameFromFolders({TEXT("/Game/City/Facades"), TEXT("Props")})), "Facades+Props");
	EXPECT_EQ(Utf8(MakeKitNameFromFolders({})), "Kit");
	EXPECT_EQ(Utf8(MakeKitNameFromFolders({TEXT("/Game/Town/")})), "Town");
}

TEST_F(KitFiles, ScanFoldersSizesSubFoldersAndOtherAssets)
{
	json Assets = {Mesh("/Game/Kit/SM_Direct", 100, 100, 100),
		Mesh("/Game/KitB/Walls/SM_Wall", 100, 100, 100),
		// ApproxSize is read without loading: the bounds (100) differ from the tag on purpose.
		json{{"path", "/Game/Kit/SM_Tagged"}, {"class", "StaticMesh"}, {"size", {100, 100, 100}}, {"tags", {{"ApproxSize", "400x20x300"}}}},
		json{{"path", "/Game/Kit/SM_TwoParts"}, {"class", "StaticMesh"}, {"size", {50, 60, 70}}, {"tags", {{"ApproxSize", "400x20"}}}},
		json{{"path", "/Game/Kit/SM_NoTag"}, {"class", "StaticMesh"}, {"size", {11, 12, 13}}, {"tags", json::object()}},
		json{{"path", "/Game/Kit/SM_Words"}, {"class", "StaticMesh"}, {"size", {1, 1, 1}}, {"tags", {{"ApproxSize", "abcx2.5xx3"}}}},
		json{{"path", "/Game/Kit/SM_Upper"}, {"class", "StaticMesh"}, {"size", {9, 9, 9}}, {"tags", {{"ApproxSize", "1X2X3"}}}}};
	for (const char* Name : {"M_E", "M_A", "M_D", "M_C", "M_B"})
		Assets.push_back({{"path", std::string("/Game/Kit/Materials/") + Name}, {"class", "Material"}});
	for (const char* Name : {"T_B", "T_A"})
		Assets.push_back({{"path", std::string("/Game/Kit/") + Name}, {"class", "Texture2D"}});
	Assets.push_back(Mesh("/Game/Elsewhere/SM_Out", 1, 1, 1));
	Load(Assets);

	const FKit Kit = Scan({"Kit", "/Game/Kit/", " /game/kit ", "", "/Game/KitB"});
	EXPECT_EQ(KitTest::Strings(Kit.Folders), (std::vector<std::string>{"/Game/Kit", "/Game/KitB"}));
	EXPECT_EQ(Utf8(Kit.FolderText), "/Game/Kit, /Game/KitB");
	EXPECT_EQ(Utf8(Kit.Name), "Kit+KitB");
	EXPECT_EQ(Kit.StaticMeshCount, 7);
	std::vector<std::string> Names;
	for (const FKitMesh& M : Kit.Meshes)
		Names.push_back(Utf8(M.Name));
	EXPECT_EQ(Names, (std::vector<std::string>{"SM_Direct", "SM_NoTag", "SM_Tagged", "SM_TwoParts", "SM_Upper", "SM_Wall", "SM_Words"}));

	struct FSize
	{
		const char* Path;
		FVector Size;
		const char* SubFolder;
	};
	for (const FSize& C : {FSize{"/Game/Kit/SM_Tagged.SM_Tagged", FVector(400, 20, 300), ""},
			 FSize{"/Game/Kit/SM_TwoParts.SM_TwoParts", FVector(50, 60, 70), ""},
			 FSize{"/Game/Kit/SM_NoTag.SM_NoTag", FVector(11, 12, 13), ""},
			 FSize{"/Game/Kit/SM_Words.SM_Words", FVector(0, 2.5, 3), ""},
			 FSize{"/Game/Kit/SM_Upper.SM_Upper", FVector(9, 9, 9), ""},
			 FSize{"/Game/KitB/Walls/SM_Wall.SM_Wall", FVector(100, 100, 100), "Walls"}})
	{
		const FKitMesh* M = FindMesh(Kit, C.Path);
		ASSERT_TRUE(M) << C.Path;
		EXPECT_EQ(M->Size, C.Size) << C.Path;
		EXPECT_EQ(Utf8(M->SubFolder), C.SubFolder) << C.Path;
	}

	EXPECT_EQ(Kit.OtherAssetCounts.FindRef(TEXT("Material")), 5);
	EXPECT_EQ(Kit.OtherAssetCounts.FindRef(TEXT("Texture2D")), 2);
	EXPECT_EQ(KitTest::Strings(Kit.OtherAssetExamples.FindRef(TEXT("Material"))), (std::vector<std::string>{"M_A", "M_B", "M_C"}));
	EXPECT_EQ(KitTest::Strings(Kit.OtherAssetExamples.FindRef(TEXT("Texture2D"))), (std::vector<std::string>{"T_A", "T_B"}));
	const json Manifest = KitTest::ToJson(BuildKitManifest(Kit, false));
	EXPECT_EQ(Keys(Manifest["other_assets"]), (std::vector<std::string>{"Material", "Texture2D"}));
	EXPECT_TRUE(fs::exists(ProfileFile("Kit+KitB")));

	// The registry the scan asks refuses a filter that names nothing, rather than listing everything.
	const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	FARFilter Empty;
	Empty.bRecursivePaths = true;
	Empty.bRecursiveClasses = true;
	TArray<FAssetData> Found;
	EXPECT_FALSE(Registry.GetAssets(Empty, Found));
	EXPECT_EQ(Found.Num(), 0);
	FARFilter Materials;
	Materials.ClassPaths.Add(FTopLevelAssetPath(TEXT("/Script/Engine"), TEXT("Material")));
	EXPECT_TRUE(Registry.GetAssets(Materials, Found));
	EXPECT_EQ(Found.Num(), 5);
}

TEST_F(KitFiles, ScanFailuresWriteNoProfile)
{
	Load({{{"path", "/Game/Mats/M_A"}, {"class", "Material"}}});
	struct FCase
	{
		std::vector<FString> Folders;
		const char* Error;
	};
	for (const FCase& C : {FCase{{}, "No folder given: pass a content folder such as /Game/MyKit."},
			 FCase{{TEXT("  "), TEXT("")}, "No folder given: pass a content folder such as /Game/MyKit."},
			 FCase{{TEXT("Mats"), TEXT("/Game/None")},
				 "No static meshes under /Game/Mats, /Game/None. Check the folder with list_assets (path like /Game/MyKit)."},
			 FCase{{FString(std::string(1100, 'a').c_str())}, "folder is longer than 1023 characters"}})
	{
		FKit Kit;
		FString Error;
		TArray<FString> Folders;
		for (const FString& Folder : C.Folders)
			Folders.Add(Folder);
		EXPECT_FALSE(ScanKitFolders(Folders, FString(), Kit, Error));
		EXPECT_EQ(Utf8(Error), C.Error);
		EXPECT_EQ(Kit.Meshes.Num(), 0);
	}
	EXPECT_FALSE(fs::exists(ProjectPath("Norwenthal/Kits")));

	FKit Kit;
	FString Error;
	EXPECT_FALSE(LoadKit(TEXT("my kit"), Kit, Error));
	EXPECT_EQ(Utf8(Error), "No kit profile named my_kit: classify_assets with its folder makes one.");
}

TEST_F(KitFiles, AtMostFiveThousandMeshesAreReadAndAllCounted)
{
	for (int Total : {6000, 6200})
	{
		UE::StandIn::ResetRegistry();
		json Assets = json::array();
		for (int I = Total - 1; I >= 0; --I)
		{
			char Name[32];
			std::snprintf(Name, sizeof Name, "SM_Piece_%05d", I);
			Assets.push_back(Mesh(std::string("/Game/Big/") + Name, 100, 100, 100));
		}
		Load(Assets);
		const FKit Kit = Scan({"/Game/Big"});
		EXPECT_EQ(Kit.StaticMeshCount, Total);
		ASSERT_EQ(Kit.Meshes.Num(), 5000);
		EXPECT_EQ(Utf8(Kit.Meshes[0].Name), "SM_Piece_00000");
		EXPECT_EQ(Utf8(Kit.Meshes.Last().Name), "SM_Piece_04999");
		const json Manifest = KitTest::ToJson(BuildKitManifest(Kit, false));
		EXPECT_EQ(Manifest["meshes_total"], Total);
		EXPECT_EQ(Manifest["meshes_read"], 5000);
	}
}

TEST_F(KitFiles, ProfileIsWrittenInKeyOrderWithoutBomAndReadBack)
{
	LoadTown();
	FKit Kit = Scan({"/Game/Town"}, "My Kit");
	EXPECT_EQ(Utf8(Kit.Name), "My_Kit");
	const std::string Bytes = ReadBytes(ProfileFile("My_Kit"));
	ASSERT_FALSE(Bytes.empty());
	EXPECT_NE(Bytes.substr(0, 3), "\xEF\xBB\xBF");
	const std::string Eol = Utf8(LINE_TERMINATOR);
	EXPECT_EQ(Bytes.substr(0, 1 + Eol.size() + 1), "{" + Eol + "\t");
	json Profile = json::parse(Bytes);
	EXPECT_EQ(Keys(Profile), (std::vector<std::string>{"name", "folders", "roles", "note", "manifest"}));
	EXPECT_EQ(Profile["name"], "My_Kit");
	EXPECT_EQ(Profile["folders"], json({"/Game/Town"}));
	EXPECT_EQ(Profile["roles"], json::object());
	EXPECT_EQ(Profile["note"],
		"Made by Norwenthal. roles: only the ones set by hand (set_kit_roles); the rest are read from the names, folders and shapes. manifest: how the kit was understood (written on every read, for the developer to check).");
	EXPECT_EQ(Profile["manifest"], KitTest::ToJson(Kit.Analysis));

	// Hand roles sorted ignoring case; a kit without analysis writes no manifest; a placement is carried whole.
	Kit.HandRoles.Add(TEXT("/Game/K/SM_b.SM_b"), TEXT("prop"));
	Kit.HandRoles.Add(TEXT("/Game/K/SM_A.SM_A"), TEXT("tree"));
	Kit.Analysis = nullptr;
	Kit.Placement = ParseObject(R"({"learned":{"x":1},"examples":["/Game/Maps/Town"]})");
	ASSERT_TRUE(SaveKitProfile(Kit));
	Profile = ProfileJson("My_Kit");
	EXPECT_EQ(Keys(Profile), (std::vector<std::string>{"name", "folders", "roles", "note", "placement"}));
	EXPECT_EQ(Keys(Profile["roles"]), (std::vector<std::string>{"/Game/K/SM_A.SM_A", "/Game/K/SM_b.SM_b"}));
	EXPECT_EQ(Profile["placement"], json::parse(R"({"learned":{"x":1},"examples":["/Game/Maps/Town"]})"));

	TArray<FString> Folders;
	TMap<FString, FString> Roles;
	TSharedPtr<FJsonObject> Placement;
	ASSERT_TRUE(LoadKitProfile(TEXT("My Kit"), Folders, Roles, &Placement));
	EXPECT_EQ(KitTest::Strings(Folders), (std::vector<std::string>{"/Game/Town"}));
	EXPECT_EQ(Utf8(Roles.FindRef(TEXT("/Game/K/SM_A.SM_A"))), "tree");
	EXPECT_EQ(KitTest::ToJson(Placement), Profile["placement"]);
	// The next scan reads hand roles and placement from the profile; the folders it is given win.
	const FKit Again = Scan({"/Game/Town"}, "My Kit");
	EXPECT_EQ(Again.HandRoles.Num(), 2);
	EXPECT_TRUE(Again.Placement.IsValid());
	EXPECT_FALSE(fs::exists(ProjectPath("Content/Norwenthal")));
}

TEST_F(KitFiles, ProfileReadingEdges)
{
	LoadTown();
	WriteBytes(ProfileFile("Dup"), R"({"folders":["/Game/Town","/game/town","",5],"roles":{"/Game/Town/SM_Tree_Oak.SM_Tree_Oak":"prop","/Game/X.X":7}})");
	TArray<FString> Folders;
	TMap<FString, FString> Roles;
	ASSERT_TRUE(LoadKitProfile(TEXT("Dup"), Folders, Roles, nullptr));
	EXPECT_EQ(KitTest::Strings(Folders), (std::vector<std::string>{"/Game/Town"}));
	EXPECT_EQ(Roles.Num(), 1);

	// A profile without folders reads, but names no kit.
	WriteBytes(ProfileFile("NoFolders"), R"({"name":"NoFolders","roles":{}})");
	Folders.Reset();
	EXPECT_TRUE(LoadKitProfile(TEXT("NoFolders"), Folders, Roles, nullptr));
	FKit Kit;
	FString Error;
	EXPECT_FALSE(LoadKit(TEXT("NoFolders"), Kit, Error));
	EXPECT_EQ(Utf8(Error), "No kit profile named NoFolders: classify_assets with its folder makes one.");
	for (const char* Text : {"[1,2]", "{\"folders\":", ""})
	{
		WriteBytes(ProfileFile("Bad"), Text);
		EXPECT_FALSE(LoadKitProfile(TEXT("Bad"), Folders, Roles, nullptr)) << Text;
	}

	// Only at the old place: moved on first read; at both places: the project's is read, the old stays.
	const std::string Legacy = R"({"name":"Old","folders":["/Game/Town"]})";
	WriteBytes(ProjectPath("Content/Norwenthal/Kits/Old.json"), Legacy);
	ASSERT_TRUE(LoadKit(TEXT("Old"), Kit, Error)) << Utf8(Error);
	EXPECT_FALSE(fs::exists(ProjectPath("Content/Norwenthal/Kits/Old.json")));
	EXPECT_EQ(ProfileJson("Old")["folders"], json({"/Game/Town"}));
	WriteBytes(ProjectPath("Content/Norwenthal/Kits/Both.json"), R"({"folders":["/Game/Elsewhere"]})");
	WriteBytes(ProfileFile("Both"), R"({"folders":["/Game/Town"]})");
	Folders.Reset();
	ASSERT_TRUE(LoadKitProfile(TEXT("Both"), Folders, Roles, nullptr));
	EXPECT_EQ(KitTest::Strings(Folders), (std::vector<std::string>{"/Game/Town"}));
	EXPECT_TRUE(fs::exists(ProjectPath("Content/Norwenthal/Kits/Both.json")));
	// A read-only old profile still moves; one that cannot be copied stays and reads as no profile.
	WriteBytes(ProjectPath("Content/Norwenthal/Kits/Locked.json"), Legacy);
	fs::permissions(ProjectPath("Content/Norwenthal/Kits/Locked.json"),
		fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
		fs::perm_options::remove);
	Folders.Reset();
	EXPECT_TRUE(LoadKitProfile(TEXT("Locked"), Folders, Roles, nullptr));
	EXPECT_FALSE(fs::exists(ProjectPath("Content/Norwenthal/Kits/Locked.json")));
	WriteBytes(ProjectPath("Content/Norwenthal/Kits/Stuck.json"), Legacy);
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	EXPECT_FALSE(LoadKitProfile(TEXT("Stuck"), Folders, Roles, nullptr));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_EQ(ReadBytes(ProjectPath("Content/Norwenthal/Kits/Stuck.json")), Legacy);
	EXPECT_FALSE(fs::exists(ProfileFile("Stuck")));
}

TEST_F(KitFiles, TornProfilesAreKeptAsideAndFailedWritesLeaveTheOldFile)
{
	LoadTown();
	TestSupport::FLogCapture Log;
	const FKit Kit = Scan({"/Game/Town"}, "My Kit");
	WriteBytes(ProfileFile("My_Kit"), "{\"name\": \"My_Ki");
	Scan({"/Game/Town"}, "My Kit");
	EXPECT_EQ(ReadBytes(ProjectPath("Norwenthal/Kits/My_Kit.json.unreadable")), "{\"name\": \"My_Ki");
	WriteBytes(ProfileFile("My_Kit"), "[]");
	Scan({"/Game/Town"}, "My Kit");
	EXPECT_EQ(ReadBytes(ProjectPath("Norwenthal/Kits/My_Kit.json.unreadable-2")), "[]");
	EXPECT_EQ(ProfileJson("My_Kit")["name"], "My_Kit");
	EXPECT_EQ(KitTest::Strings(ListKitProfiles()), (std::vector<std::string>{"My_Kit"}));
	bool bWarned = false;
	for (const FString& Line : Log.All())
		bWarned = bWarned ||
			(Line.StartsWith(TEXT("LogCorvantis: ")) && Line.Contains(TEXT("My_Kit.json was not a JSON object")) &&
				Line.Contains(TEXT("My_Kit.json.unreadable-2")));
	EXPECT_TRUE(bWarned);

	// A write failing between the temporary file and the rename: the old files stay whole, nothing is left over.
	FCitySetup Setup;
	Setup.Kit = TEXT("My_Kit");
	ASSERT_TRUE(SaveCitySetup(Setup));
	const std::string OldProfile = ReadBytes(ProfileFile("My_Kit"));
	const std::string OldSetup = ReadBytes(ProjectPath("Norwenthal/CitySetup.json"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	FKit Changed = Kit;
	Changed.HandRoles.Add(TEXT("/Game/Town/SM_Tree_Oak.SM_Tree_Oak"), TEXT("prop"));
	EXPECT_FALSE(SaveKitProfile(Changed));
	Setup.Style = TEXT("medieval");
	EXPECT_FALSE(SaveCitySetup(Setup));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_EQ(ReadBytes(ProfileFile("My_Kit")), OldProfile);
	EXPECT_EQ(ReadBytes(ProjectPath("Norwenthal/CitySetup.json")), OldSetup);
	std::set<std::string> Left;
	for (const auto& Entry : fs::directory_iterator(ProjectPath("Norwenthal/Kits")))
		Left.insert(Entry.path().filename().string());
	for (const auto& Entry : fs::directory_iterator(ProjectPath("Norwenthal")))
		Left.insert(Entry.path().filename().string());
	EXPECT_EQ(Left, (std::set<std::string>{"Kits", "CitySetup.json", "My_Kit.json", "My_Kit.json.unreadable", "My_Kit.json.unreadable-2"}));

	// A folder where the profile must go: the save fails and the folder stays.
	fs::create_directories(ProfileFile("Blocked"));
	FKit Blocked = Kit;
	Blocked.Name = TEXT("Blocked");
	EXPECT_FALSE(SaveKitProfile(Blocked));
	EXPECT_TRUE(fs::is_directory(ProfileFile("Blocked")));
}

// The engine's file manager replaces a file by deleting it and then renaming, and a save may fail or
// the editor stop at any of its moves: the next load still reads the old file, or the new one once
// the save said it was written, and the kit stays listed once.
TEST_F(KitFiles, SavesSurviveMovesThatDeleteTheOldFileFirst)
{
	using UE::StandIn::EFileMoveFault;
	LoadTown();
	const FKit Kit = Scan({"/Game/Town"}, "My Kit");
	FKit Changed = Kit;
	Changed.HandRoles.Add(TEXT("/Game/Town/SM_Tree_Oak.SM_Tree_Oak"), TEXT("prop"));
	FCitySetup Setup;
	Setup.Kit = TEXT("My_Kit");
	FCitySetup Medieval = Setup;
	Medieval.Style = TEXT("medieval");
	const fs::path SetupFile = ProjectPath("Norwenthal/CitySetup.json");
	struct FCase
	{
		EFileMoveFault Fault;
		int32 AllowedMoves;
		bool bStaleSetAside; // a ".bak" left beside the whole file by an earlier stop
	};
	for (const FCase& Case : {FCase{EFileMoveFault::FailsAfterDeletingDest, 0, false},
			 FCase{EFileMoveFault::FailsAfterDeletingDest, 0, true},
			 FCase{EFileMoveFault::FailsAfterDeletingDest, 1, false},
			 FCase{EFileMoveFault::FailsAfterDeletingDest, 1, true},
			 FCase{EFileMoveFault::StopsAfterDeletingDest, 0, false},
			 FCase{EFileMoveFault::StopsAfterDeletingDest, 1, false},
			 FCase{EFileMoveFault::StopsAfterDeletingDest, 1, true},
			 FCase{EFileMoveFault::StopsAfterDeletingDest, 2, false},
			 FCase{EFileMoveFault::FailsUntouched, 1, false}})
	{
		SCOPED_TRACE(testing::Message() << "fault " << (int)Case.Fault << " after " << Case.AllowedMoves << " moves, stale .bak " << Case.bStaleSetAside);
		fs::remove_all(ProjectPath("Norwenthal"));
		ASSERT_TRUE(SaveKitProfile(Kit));
		ASSERT_TRUE(SaveCitySetup(Setup));
		if (Case.bStaleSetAside)
		{
			WriteBytes(ProfileFile("My_Kit").string() + ".bak", R"({"folders":["/Game/Stale"]})");
			WriteBytes(SetupFile.string() + ".bak", R"({"kit":"Stale"})");
		}
		UE::StandIn::SetFileMoveFault(Case.Fault, Case.AllowedMoves);
		const bool bProfileSaved = SaveKitProfile(Changed);
		UE::StandIn::SetFileMoveFault(Case.Fault, Case.AllowedMoves);
		const bool bSetupSaved = SaveCitySetup(Medieval);
		UE::StandIn::SetFileMoveFault(EFileMoveFault::None);

		TArray<FString> Folders;
		TMap<FString, FString> Roles;
		EXPECT_TRUE(LoadKitProfile(TEXT("My_Kit"), Folders, Roles, nullptr));
		EXPECT_EQ(KitTest::Strings(Folders), (std::vector<std::string>{"/Game/Town"}));
		EXPECT_EQ(Roles.Contains(TEXT("/Game/Town/SM_Tree_Oak.SM_Tree_Oak")), bProfileSaved);
		const FCitySetup Loaded = LoadCitySetup();
		EXPECT_EQ(Utf8(Loaded.Kit), "My_Kit");
		EXPECT_EQ(Utf8(Loaded.Style), bSetupSaved ? "medieval" : "");
		EXPECT_EQ(KitTest::Strings(ListKitProfiles()), (std::vector<std::string>{"My_Kit"}));

		// The next save puts both files in place and leaves nothing set aside.
		ASSERT_TRUE(SaveKitProfile(Changed));
		ASSERT_TRUE(SaveCitySetup(Medieval));
		EXPECT_TRUE(ProfileJson("My_Kit")["roles"].contains("/Game/Town/SM_Tree_Oak.SM_Tree_Oak"));
		EXPECT_EQ(json::parse(ReadBytes(SetupFile))["style"], "medieval");
		EXPECT_FALSE(fs::exists(ProfileFile("My_Kit").string() + ".bak"));
		EXPECT_FALSE(fs::exists(SetupFile.string() + ".bak"));
	}

	// A profile only set aside is the project's: an old-location copy neither replaces it nor moves.
	fs::remove_all(ProjectPath("Norwenthal"));
	WriteBytes(ProfileFile("Aside").string() + ".bak", R"({"folders":["/Game/Town"]})");
	WriteBytes(ProjectPath("Content/Norwenthal/Kits/Aside.json"), R"({"folders":["/Game/Elsewhere"]})");
	TArray<FString> Folders;
	TMap<FString, FString> Roles;
	ASSERT_TRUE(LoadKitProfile(TEXT("Aside"), Folders, Roles, nullptr));
	EXPECT_EQ(KitTest::Strings(Folders), (std::vector<std::string>{"/Game/Town"}));
	EXPECT_TRUE(fs::exists(ProjectPath("Content/Norwenthal/Kits/Aside.json")));
	EXPECT_FALSE(fs::exists(ProfileFile("Aside")));

	// A read-only profile is not replaced.
	ASSERT_TRUE(SaveKitProfile(Kit));
	const std::string Held = ReadBytes(ProfileFile("My_Kit"));
	fs::permissions(ProfileFile("My_Kit"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
	EXPECT_FALSE(SaveKitProfile(Changed));
	EXPECT_EQ(ReadBytes(ProfileFile("My_Kit")), Held);
	EXPECT_EQ(KitTest::Strings(ListKitProfiles()), (std::vector<std::string>{"Aside", "My_Kit"}));
}

TEST_F(KitFiles, ExamplesAreSavedInThePlacementAndOldOnesMoveThere)
{
	LoadTown();
	FKit Kit = Scan({"/Game/Town"}, "Station");
	Kit.Placement = ParseObject(R"({"learned":{"roles":{}},"examples":["/Game/Maps/L_Other"]})");
	const FKit Sharing = Kit;
	EXPECT_TRUE(Kit.AddExamples(TEXT("/Game/Maps/L_Demo.L_Demo"), true));
	EXPECT_TRUE(Kit.AddExamples(TEXT("/game/maps/l_demo"), true));
	json Placement = ProfileJson("Station")["placement"];
	EXPECT_EQ(Placement, json::parse(R"({"learned":{"roles":{}},"examples":["/Game/Maps/L_Other","/Game/Maps/L_Demo"]})"));
	EXPECT_EQ(KitTest::ToJson(Sharing.Placement), json::parse(R"({"learned":{"roles":{}},"examples":["/Game/Maps/L_Other"]})"));
	EXPECT_TRUE(Kit.AddExamples(TEXT("/GAME/MAPS/L_DEMO"), false));
	EXPECT_EQ(ProfileJson("Station")["placement"]["examples"], json({"/Game/Maps/L_Other"}));
	FKit Empty;
	Empty.Name = TEXT("Fresh");
	EXPECT_TRUE(Empty.AddExamples(TEXT("/Game/Maps/L_New.L_New"), true));
	EXPECT_EQ(ProfileJson("Fresh")["placement"], json::parse(R"({"examples":["/Game/Maps/L_New"]})"));

	// Examples at the old place join the list once, ignoring case; the old key goes and is not written again.
	json Old = ProfileJson("Station");
	Old["placement"] = json::parse(R"({"overrides":{"examples":["/G/A","/G/C"],"street":{}},"examples":["/g/a","/G/B"]})");
	WriteBytes(ProfileFile("Station"), Old.dump());
	TArray<FString> Folders;
	TMap<FString, FString> Roles;
	TSharedPtr<FJsonObject> Loaded;
	ASSERT_TRUE(LoadKitProfile(TEXT("Station"), Folders, Roles, &Loaded));
	EXPECT_EQ(KitTest::ToJson(Loaded), json::parse(R"({"overrides":{"street":{}},"examples":["/g/a","/G/B","/G/C"]})"));
	Scan({"/Game/Town"}, "Station");
	EXPECT_EQ(ProfileJson("Station")["placement"], json::parse(R"({"overrides":{"street":{}},"examples":["/g/a","/G/B","/G/C"]})"));
}

TEST_F(KitFiles, CitySetupDefaultsLoadingAndSaving)
{
	const fs::path File = ProjectPath("Norwenthal/CitySetup.json");
	int Fired = 0;
	const FDelegateHandle Handle = OnCitySetupChanged().AddLambda([&Fired] { ++Fired; });
	auto Loaded = [] { return LoadCitySetup(); };
	FCitySetup Setup = Loaded();
	EXPECT_TRUE(Setup.Kit.IsEmpty() && Setup.KitFolders.Num() == 0 && Setup.Style.IsEmpty() && Setup.Purpose.IsEmpty());
	EXPECT_EQ(Setup.SizeM, 0.0);
	EXPECT_EQ(Setup.Density, 1.0);

	struct FCase
	{
		const char* Text;
		double Density;
		const char* Kit;
	};
	for (const FCase& C : {FCase{R"({"density":-2})", 1.0, ""},
			 FCase{R"({"density":0})", 1.0, ""},
			 FCase{R"({"density":0.25})", 0.25, ""},
			 FCase{R"({"kit":"Town"})", 1.0, "Town"},
			 FCase{R"([{"kit":"Town"}])", 1.0, ""},
			 FCase{R"({"kit":"Town")", 1.0, ""}})
	{
		WriteBytes(File, C.Text);
		Setup = Loaded();
		EXPECT_EQ(Setup.Density, C.Density) << C.Text;
		EXPECT_EQ(Utf8(Setup.Kit), C.Kit) << C.Text;
	}
	// The broken file is replaced by the next save, and kept aside rather than lost.
	EXPECT_TRUE(SaveCitySetup(Setup));
	EXPECT_EQ(ReadBytes(ProjectPath("Norwenthal/CitySetup.json.unreadable")), R"({"kit":"Town")");
	EXPECT_EQ(Fired, 1);

	Setup.Kit = TEXT("Town");
	Setup.KitFolders = {TEXT("/Game/Town"), TEXT("/Game/Props")};
	Setup.Style = TEXT("medieval");
	Setup.SizeM = 500;
	Setup.Purpose = TEXT("city");
	Setup.Density = 1.8;
	EXPECT_TRUE(SaveCitySetup(Setup));
	const std::string Bytes = ReadBytes(File);
	const std::string Eol = Utf8(LINE_TERMINATOR);
	EXPECT_NE(Bytes.substr(0, 3), "\xEF\xBB\xBF");
	EXPECT_NE(Bytes.find("{" + Eol + "\t\"kit\": \"Town\"," + Eol + "\t\"kit_folders\": ["), std::string::npos) << Bytes;
	EXPECT_EQ(Keys(json::parse(Bytes)), (std::vector<std::string>{"kit", "kit_folders", "style", "size_m", "purpose", "density"}));
	EXPECT_EQ(json::parse(Bytes),
		json::parse(R"({"kit":"Town","kit_folders":["/Game/Town","/Game/Props"],"style":"medieval","size_m":500,"purpose":"city","density":1.8})"));
	EXPECT_EQ(Fired, 2);

	EXPECT_TRUE(ForgetCityKit());
	EXPECT_EQ(json::parse(ReadBytes(File)), json::parse(R"({"kit":"","kit_folders":[],"style":"medieval","size_m":500,"purpose":"city","density":1.8})"));
	EXPECT_EQ(Fired, 3);
	OnCitySetupChanged().Remove(Handle);
}

TEST_F(KitFiles, ActiveKitFromFoldersAndProfiles)
{
	LoadTown({Mesh("/Game/Props/SM_Bench", 200, 50, 50)});
	int Fired = 0;
	const FDelegateHandle Handle = OnCitySetupChanged().AddLambda([&Fired] { ++Fired; });
	FString Error;
	EXPECT_FALSE(SetKitFromSelectedFolder({}, Error));
	EXPECT_EQ(Utf8(Error), "No folder selected.");
	EXPECT_FALSE(SetKitFromSelectedFolder({TEXT("/Game/Nothing")}, Error));
	EXPECT_EQ(Fired, 0);
	ASSERT_TRUE(SetKitFromSelectedFolder({TEXT("/Game/Town/"), TEXT("Props")}, Error)) << Utf8(Error);
	FCitySetup Setup = LoadCitySetup();
	EXPECT_EQ(Utf8(Setup.Kit), "Town+Props");
	EXPECT_EQ(KitTest::Strings(Setup.KitFolders), (std::vector<std::string>{"/Game/Town", "/Game/Props"}));
	EXPECT_EQ(Fired, 1);

	EXPECT_FALSE(SetKitFromProfile(TEXT("no such"), Error));
	EXPECT_EQ(Utf8(Error), "No kit profile named no_such: classify_assets with its folder makes one.");
	Scan({"/Game/Props"}, "Benches");
	ASSERT_TRUE(SetKitFromProfile(TEXT("Benches"), Error)) << Utf8(Error);
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), "Benches");
	EXPECT_EQ(Fired, 2);

	// An unwritable set-up: false with the text, the event still fired once.
	fs::remove(ProjectPath("Norwenthal/CitySetup.json"));
	fs::create_directories(ProjectPath("Norwenthal/CitySetup.json"));
	EXPECT_FALSE(SetKitFromSelectedFolder({TEXT("/Game/Props")}, Error));
	EXPECT_EQ(Utf8(Error), "Could not save Norwenthal/CitySetup.json.");
	EXPECT_EQ(Fired, 3);
	EXPECT_FALSE(SetKitFromProfile(TEXT("Benches"), Error));
	EXPECT_EQ(Utf8(Error), "Could not save Norwenthal/CitySetup.json.");
	EXPECT_FALSE(ForgetCityKit());
	OnCitySetupChanged().Remove(Handle);

	WriteBytes(ProfileFile("b"), "{}");
	WriteBytes(ProfileFile("A"), "{}");
	WriteBytes(ProjectPath("Norwenthal/Kits/notes.txt"), "x");
	EXPECT_EQ(KitTest::Strings(ListKitProfiles()), (std::vector<std::string>{"A", "b", "Benches", "Props", "Town+Props"}));
}

TEST_F(KitFiles, HandRolesAreStoredPerMeshAndRescanned)
{
	LoadTown();
	Scan({"/Game/Town"}, "Town");
	const fs::path File = ProfileFile("Town");
	FKit Kit;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	FString Error;
	auto Set = [&](const std::string& Roles, bool bReset = false)
	{
		Kit = FKit();
		Rejected.Reset();
		return SetKitRoles(TEXT("Town"), Roles.empty() ? nullptr : ParseObject(Roles), bReset, Kit, Rejected, Error);
	};

	ASSERT_TRUE(Set(R"({"SM_Window_01":"facade:wall","/Game/Town/SM_Road_Lane":"prop","/Game/Town/SM_Tree_Oak.SM_Tree_Oak":"ground","SM_Lamp":"tree"})"))
		<< Utf8(Error);
	EXPECT_EQ(Rejected.Num(), 0);
	json Roles = ProfileJson("Town")["roles"];
	EXPECT_EQ(Roles, json::parse(R"({"/Game/Town/Props/SM_Lamp.SM_Lamp":"tree","/Game/Town/SM_Road_Lane.SM_Road_Lane":"prop",
		"/Game/Town/SM_Tree_Oak.SM_Tree_Oak":"ground","/Game/Town/SM_Window_01.SM_Window_01":"facade_module:wall"})"));
	const FKitMesh* Window = FindMesh(Kit, "/Game/Town/SM_Window_01.SM_Window_01");
	ASSERT_TRUE(Window);
	EXPECT_EQ(KitTest::Role(*Window), "facade_module:wall");
	EXPECT_EQ(Utf8(Window->Why), "set by hand");
	EXPECT_TRUE(Window->bRoleFixed);
	EXPECT_EQ(KitTest::Role(*FindMesh(Kit, "/Game/Town/Street/SM_Lamp.SM_Lamp")) == "tree", false); // only the first lamp

	// A family key sets every mesh of the family.
	const FString Family = FindMesh(Kit, "/Game/Town/SM_Wall_01.SM_Wall_01")->Family;
	ASSERT_FALSE(Family.IsEmpty());
	ASSERT_TRUE(Set("{\"" + Utf8(Family) + "\":\"prop:facade\"}"));
	int Walls = 0;
	Roles = ProfileJson("Town")["roles"];
	for (auto It = Roles.begin(); It != Roles.end(); ++It)
		Walls += It.key().find("SM_Wall_0") != std::string::npos && It.value() == "prop:facade";
	EXPECT_EQ(Walls, 4);

	// auto (any case, blanks) removes; on a mesh without hand role it is no rejection.
	ASSERT_TRUE(Set(R"({"SM_Window_01":" AUTO ","SM_Tree_Oak":"auto"})"));
	EXPECT_EQ(Rejected.Num(), 0);
	Roles = ProfileJson("Town")["roles"];
	EXPECT_FALSE(Roles.contains("/Game/Town/SM_Window_01.SM_Window_01"));
	EXPECT_FALSE(Roles.contains("/Game/Town/SM_Tree_Oak.SM_Tree_Oak"));
	EXPECT_TRUE(Roles.contains("/Game/Town/Props/SM_Lamp.SM_Lamp"));

	// Rejections: the unknown-role text lists the 53 roles in order; a role is checked before the mesh.
	ASSERT_TRUE(Set(R"({"SM_Window_01":"road","SM_Nothing":"prop","SM_Nothing2":"road","SM_Tree_Oak":5})"));
	const std::string Unknown = "unknown role: use one of " + Utf8(FString::Join(GetKnownRoles(), TEXT(", "))) + ", or auto";
	EXPECT_EQ(GetKnownRoles().Num(), 53);
	EXPECT_EQ(KitTest::ToJson(Rejected),
		json::parse("[" + json({{"mesh", "SM_Window_01"}, {"why", Unknown}}).dump() + "," +
			json({{"mesh", "SM_Nothing"}, {"why", "not a mesh or a family of this kit (names and families from analyze_kit)"}}).dump() + "," +
			json({{"mesh", "SM_Nothing2"}, {"why", Unknown}}).dump() + "," + json({{"mesh", "SM_Tree_Oak"}, {"why", Unknown}}).dump() + "]"));

	// Nothing to do changes nothing; reset alone clears; a failed write changes nothing and says so.
	const std::string Before = ReadBytes(File);
	EXPECT_FALSE(Set("{}"));
	EXPECT_EQ(Utf8(Error), "roles is empty: pass { mesh name: role }, or reset true to clear the roles set by hand.");
	EXPECT_EQ(ProfileJson("Town")["roles"], json::parse(Before)["roles"]);
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	const std::string Held = ReadBytes(File);
	EXPECT_FALSE(Set(R"({"SM_Tree_Oak":"prop"})"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_EQ(Utf8(Error), "Could not write the kit profile Norwenthal/Kits/Town.json: the roles were not changed.");
	EXPECT_EQ(ReadBytes(File), Held);
	ASSERT_TRUE(Set("", true));
	EXPECT_EQ(ProfileJson("Town")["roles"], json::object());
	ASSERT_TRUE(Set(R"({"SM_Tree_Oak":"prop"})", true));
	EXPECT_EQ(ProfileJson("Town")["roles"], json::parse(R"({"/Game/Town/SM_Tree_Oak.SM_Tree_Oak":"prop"})"));
	// Hand roles survive later scans.
	const FKit Later = Scan({"/Game/Town"}, "Town");
	EXPECT_EQ(KitTest::Role(*FindMesh(Later, "/Game/Town/SM_Tree_Oak.SM_Tree_Oak")), "prop");
	EXPECT_FALSE(SetKitRoles(TEXT("Nowhere"), nullptr, true, Kit, Rejected, Error));
	EXPECT_EQ(Utf8(Error), "No kit profile named Nowhere: classify_assets with its folder makes one.");
}

TEST(KitManifest, CountsGroupsDetailsAndWarnings)
{
	FKit Kit = KitTest::MakeKit({{"SM_P1", 99.5, 20.4, 300, "", "prop"},
		{"SM_P2", 3, 3, 3, "", "prop"},
		{"SM_P3", 3, 3, 3, "", "prop"},
		{"SM_P4", 3, 3, 3, "", "prop"},
		{"SM_P5", 3, 3, 3, "", "prop"},
		{"SM_P6", 3, 3, 3, "", "prop"},
		{"SM_P7", 3, 3, 3, "", "prop"},
		{"SM_W", 3, 3, 3, "", "facade_module:wall"},
		{"SM_U", 3, 3, 3, "", "unknown"}});
	Kit.Kind = TEXT("modular");
	Kit.Name = TEXT("Tiny");
	Kit.FolderText = TEXT("/Game/Kit");
	Kit.StaticMeshCount = Kit.Meshes.Num();
	Kit.Meshes[0].Confidence = 0.876;
	json M = KitTest::ToJson(BuildKitManifest(Kit, false));
	EXPECT_EQ(Keys(M),
		(std::vector<std::string>{
			"kit", "kit_name", "folder", "profile", "roles_set_by_hand", "meshes_total", "units_warning", "counts", "groups", "unknown_hint", "other_assets"}));
	EXPECT_EQ(M["profile"], "Norwenthal/Kits/Tiny.json (in the project folder)");
	EXPECT_EQ(M["units_warning"],
		"The typical piece of this kit measures 3.0 cm: it looks authored in metres, not centimetres. Tell the user to re-import it with Import Uniform Scale 100 (or fix the source scale); the city would be tiny otherwise.");
	EXPECT_EQ(KitTest::ToJson(BuildKitManifest(Kit, false, true))["units_warning"],
		"La pieza t\u00edpica de este kit mide 3.0 cm: parece modelado en metros, no en cent\u00edmetros. Vuelve a importarlo con Import Uniform Scale 100 "
		"(o corrige la escala de origen); si no, la ciudad quedar\u00eda diminuta.");
	EXPECT_EQ(M["counts"], json::parse(R"({"prop":7,"facade_module:wall":1,"unknown":1})"));
	EXPECT_EQ(M["groups"]["prop"]["count"], 7);
	ASSERT_EQ(M["groups"]["prop"]["examples"].size(), 6u);
	EXPECT_EQ(M["groups"]["prop"]["examples"][0], json::parse(R"({"name":"SM_P1","size_cm":{"x":100,"y":20,"z":300}})"));

	M = KitTest::ToJson(BuildKitManifest(Kit, true));
	EXPECT_FALSE(M.contains("manifest")); // no analysis
	EXPECT_EQ(M["meshes"][0],
		json::parse(R"({"path":"/Game/Kit/SM_P1.SM_P1","category":"prop","size_cm":{"x":100,"y":20,"z":300},"family":"","confidence":0.88,"why":""})"));
	EXPECT_EQ(M["meshes"][7]["part"], "wall");

	for (double Typical : {20.0, 0.0})
	{
		FKit Plain = KitTest::MakeKit({{"SM_A", Typical, Typical, Typical, "", "prop"}});
		EXPECT_FALSE(KitTest::ToJson(BuildKitManifest(Plain, false)).contains("units_warning")) << Typical;
	}
	EXPECT_FALSE(KitTest::ToJson(BuildKitManifest(FKit(), false)).contains("units_warning"));

	FKit Many;
	for (int I = 0; I < 200; ++I)
		Many.Meshes.Add(KitTest::MakeMesh({"SM_X", 100, 100, 100, "", "prop"}));
	Many.StaticMeshCount = 200;
	Many.Analysis = ParseObject(R"({"summary":"s","storey_cm":300,"review_total":2,"facade":{"missing":["door"]},"extra":1})");
	M = KitTest::ToJson(BuildKitManifest(Many, true));
	EXPECT_EQ(M["meshes"].size(), 80u);
	EXPECT_FALSE(M.contains("meshes_read"));
	EXPECT_EQ(M["analysis"], json::parse(R"({"summary":"s","storey_cm":300,"review_total":2,"facade_missing":["door"]})"));
	EXPECT_EQ(M["manifest"]["extra"], 1);
	EXPECT_FALSE(KitTest::ToJson(BuildKitManifest(Many, false)).contains("manifest"));
}

TEST(KitManifest, FacadeMeasures)
{
	struct FCase
	{
		const char* What;
		FKit Kit;
		int32 Sources;
		double Width, Depth, Lane;
		bool bWalls;
	};
	FCase Cases[] = {
		{"walls (module 400) and buildings",
			KitTest::MakeKit(
				{{"W1", 400, 20, 300, "", "facade_module:wall"}, {"W2", 20, 400, 300, "", "facade_module:window"}, {"B1", 1200, 900, 900, "", "building"}}),
			2,
			800,
			800,
			0,
			true},
		{"buildings only",
			KitTest::MakeKit({{"B1", 1200, 900, 900, "", "building"}, {"B2", 1000, 1500, 900, "", "building"}, {"B3", 2000, 1600, 900, "", "building"}}),
			3,
			1500,
			1000,
			0,
			false},
		{"lanes",
			KitTest::MakeKit(
				{{"L1", 1000, 350, 10, "", "road_piece:lane"}, {"L2", 400, 1000, 10, "", "road_piece:lane"}, {"B", 9000, 100, 100, "", "building"}}),
			0,
			0,
			0,
			400,
			false},
	};
	for (const FCase& C : Cases)
	{
		const FKitMeasures M = MeasureFacadeSet(C.Kit);
		EXPECT_EQ(M.LotSourceCount, C.Sources) << C.What;
		EXPECT_EQ(M.LotWidthCm, C.Width) << C.What;
		EXPECT_EQ(M.LotDepthCm, C.Depth) << C.What;
		EXPECT_EQ(M.LaneWidthCm, C.Lane) << C.What;
		EXPECT_EQ(M.bHasFacadeWalls, C.bWalls) << C.What;
	}
	FKit Analysed = Cases[0].Kit;
	Analysed.Analysis = ParseObject(R"({"storey_cm":320,"module_cm":500})");
	const FKitMeasures M = MeasureFacadeSet(Analysed);
	EXPECT_EQ(M.StoreyCm, 320);
	EXPECT_EQ(M.ModuleCm, 500);
	EXPECT_EQ(M.LotWidthCm, 1000);
	FKit LowConfidence = KitTest::MakeKit({{"B1", 1200, 900, 900, "", "building"}});
	LowConfidence.Meshes[0].Confidence = 0.5;
	EXPECT_EQ(MeasureFacadeSet(LowConfidence).LotSourceCount, 0);
}

TEST(KitPlacementStatus, Lines)
{
	struct FCase
	{
		const char* Placement;
		const char* Line;
	};
	for (const FCase& C :
		{FCase{
			 R"({"learned":{"hosts":[{"sets":[1,2]},{"sets":[3]},{"sets":[]}],"sources":[{"package":"/Game/Maps/Town","used":true},{"package":"/Game/BP/BP_Floor","used":true},{"package":"/Game/Maps/Other","used":false}]}})",
			 "learned 3 placement rules from Town, BP_Floor."},
			FCase{
				R"({"learned":{"hosts":[{"sets":[1,2]},{"sets":[3]}],"sources":[{"package":"/Game/Maps/Town","used":true}]},"overrides":{"companions":[1,2],"street":{"SM_Lamp":{}}}})",
				"learned 3 placement rules from Town, plus 3 taught or set by hand."},
			FCase{R"({"learned":{}})", "learned 0 placement rules from no example (default rules by kind only)."},
			FCase{R"({"learned":{"proposals":true,"hosts":[{"sets":[1,2,3,4,5]}]},"overrides":{"taught":[1,2],"street":{"a":1}}})",
				"no example of the kit shows where pieces go: 5 rules proposed from names and shapes, plus 2 taught or set by hand. build_kit_sample shows them on a sample to check; the user can correct it there or say where things go."},
			FCase{R"({"overrides":{"companions":[1]}})",
				"not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only."},
			FCase{nullptr, "not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only."}})
	{
		FKit Kit;
		if (C.Placement)
			Kit.Placement = ParseObject(C.Placement);
		EXPECT_EQ(Utf8(DescribePlacementStatus(Kit)), C.Line) << (C.Placement ? C.Placement : "no placement");
	}
}

TEST_F(KitFiles, KitToolsResolveTheirKitAndAnswer)
{
	LoadTown();
	// classify_assets never falls back to the active kit.
	FCitySetup Setup;
	Setup.Kit = TEXT("Town");
	SaveCitySetup(Setup);
	EXPECT_EQ(Call("classify_assets"), json::parse(R"({"ok":false,"code":"not_found","message":"Pass folder (e.g. /Game/MyKit), folders, or kit."})"));
	EXPECT_EQ(Call("describe_kit"), json::parse(R"({"ok":false,"code":"not_found","message":"Pass kit (a profile name from classify_assets) or folder."})"));
	EXPECT_EQ(Call("analyze_kit")["message"], "No kit profile named Town: classify_assets with its folder makes one.");

	json Classified = Call("classify_assets", {{"folder", json::array({"/Game/Town"})}, {"folders", "/Game/Town/Props"}});
	EXPECT_EQ(Classified["kit_name"], "Town+Props");
	EXPECT_EQ(Classified["folder"], "/Game/Town, /Game/Town/Props");
	EXPECT_EQ(Keys(Classified).back(), "ok");
	EXPECT_TRUE(Classified.contains("groups") && Classified.contains("layers"));
	EXPECT_EQ(Classified["next"], "Build with it: build_pcg_city with kit (this kit_name) or assets_folder, in one call. A wrong role: set_kit_roles.");
	Classified = Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}});
	EXPECT_EQ(Classified["kit_name"], "Town");

	json Analysed = Call("analyze_kit");
	EXPECT_EQ(Analysed["kit_name"], "Town");
	EXPECT_TRUE(Analysed.contains("counts"));
	EXPECT_FALSE(Analysed.contains("groups"));
	EXPECT_TRUE(Analysed["manifest"].is_object());
	EXPECT_EQ(
		Analysed["placement_status"], "not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only.");
	EXPECT_EQ(Analysed["next"].get<std::string>().rfind(
				  "First learn_kit_layout (once per kit): it learns where each piece goes from the kit's own Blueprints and maps. ", 0),
		0u);
	EXPECT_EQ(Call("analyze_kit", {{"kit", "Town"}})["kit_name"], "Town");
	EXPECT_EQ(Call("analyze_kit", {{"folder", "/Game/Town/Props"}, {"kit", "Lamps"}})["kit_name"], "Lamps");

	// A learned kit with nothing to review: only the understood sentence.
	json Profile = ProfileJson("Town");
	Profile["placement"] = json::parse(R"({"learned":{}})");
	Profile["manifest"] = json::object();
	WriteBytes(ProfileFile("Town"), Profile.dump());
	Analysed = Call("analyze_kit", {{"kit", "Town"}});
	ASSERT_EQ(Analysed["manifest"]["review_total"], 0);
	EXPECT_EQ(Analysed["next"], "The kit is understood: build_pcg_city uses it (the active kit, or kit with this kit_name).");
	EXPECT_EQ(Analysed["placement_status"], "learned 0 placement rules from no example (default rules by kind only).");
	ForgetCityKit();
	EXPECT_EQ(Call("analyze_kit")["message"], "Pass folder (e.g. /Game/MyKit), folders or kit; no kit is active in the Corvantis panel.");

	// set_kit_roles
	EXPECT_EQ(Call("set_kit_roles", {{"kit", "Town"}})["code"], "bad_args");
	EXPECT_EQ(Call("set_kit_roles", {{"roles", {{"SM_Tree_Oak", "prop"}}}})["message"], "kit is required (kit_name from classify_assets).");
	json Set = Call("set_kit_roles", {{"folder", "/Game/Town"}, {"roles", {{"SM_Tree_Oak", "prop"}, {"SM_Lamp", "prop:street"}, {"SM_Nope", "prop"}}}});
	EXPECT_EQ(Set["set"], 2);
	EXPECT_EQ(Set["reset"], false);
	EXPECT_EQ(Set["rejected"].size(), 1u);
	EXPECT_EQ(Set["roles_set_by_hand"], 2);
	EXPECT_EQ(Set["next"], "Saved in the kit profile: every build_pcg_city with this kit uses it. Rebuild the city to see it.");

	json Described = Call("describe_kit", {{"kit", "Town"}, {"details", true}});
	EXPECT_EQ(Described["roles_available"].size(), 53u);
	EXPECT_EQ(Described["roles_set_by_hand_list"], json::parse(R"({"SM_Lamp":"prop:street","SM_Tree_Oak":"prop"})"));
	EXPECT_LE(Described["meshes"].size(), 80u);
	EXPECT_TRUE(Described["manifest"].is_object());
	EXPECT_FALSE(Described.contains("next"));

	Set = Call("set_kit_roles", {{"kit", "Town"}, {"reset", true}});
	EXPECT_EQ(Set["set"], 0);
	EXPECT_EQ(Set["reset"], true);
	EXPECT_EQ(Set["roles_set_by_hand"], 0);

	// A profile that cannot be written: the new text, the file unchanged.
	const std::string Held = ReadBytes(ProfileFile("Town"));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	Set = Call("set_kit_roles", {{"kit", "Town"}, {"roles", {{"SM_Tree_Oak", "prop"}}}});
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	EXPECT_EQ(Set,
		json::parse(R"({"ok":false,"code":"not_found","message":"Could not write the kit profile Norwenthal/Kits/Town.json: the roles were not changed."})"));
	EXPECT_EQ(ReadBytes(ProfileFile("Town")), Held);
}

// An editor whose build cannot write JPEG answers the contact sheet with a failure, not an empty picture.
TEST_F(KitFiles, AContactSheetThatCannotBeEncodedFails)
{
	LoadTown();
	const json Args = {{"folder", "/Game/Town"}, {"names", "SM_Tree_Oak"}};
	EXPECT_EQ(Call("kit_contact_sheet", Args)["ok"], true);
	UE::StandIn::SetImageFormatMissing(EImageFormat::JPEG, true);
	EXPECT_EQ(Call("kit_contact_sheet", Args), json::parse(R"({"ok":false,"code":"failed","message":"Could not encode the contact sheet."})"));
}

// The meshes a sheet shows are loaded by the call itself and still compile in a real editor: a
// mesh that has not finished draws nothing, and its tile would be the bare backdrop.
TEST_F(KitFiles, AContactSheetDrawsMeshesJustLoaded)
{
	LoadTown();
	const json Sheet = Call("kit_contact_sheet", {{"folder", "/Game/Town"}, {"names", {"SM_Tree_Oak", "SM_Wall_01"}}});
	ASSERT_EQ(Sheet["ok"], true) << Sheet.dump();
	TArray<uint8> Jpeg;
	ASSERT_TRUE(FBase64::Decode(FString(Sheet["image_base64"].get<std::string>().c_str()), Jpeg));
	const TSharedPtr<IImageWrapper> Wrapper =
		FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper"))).CreateImageWrapper(EImageFormat::JPEG);
	TArray64<uint8> Pixels;
	ASSERT_TRUE(Wrapper->SetCompressed(Jpeg.GetData(), Jpeg.Num()));
	ASSERT_TRUE(Wrapper->GetRaw(ERGBFormat::BGRA, 8, Pixels));
	const int64 Width = Wrapper->GetWidth();
	for (int64 Tile = 0; Tile < 2; ++Tile)
	{
		// The mesh's light face covers the tile's centre; the backdrop there is a dark grey.
		const uint8* Centre = Pixels.GetData() + ((96 * Width) + Tile * 192 + 96) * 4;
		EXPECT_GT(Centre[2], 170) << "tile " << Tile + 1;
		EXPECT_GT(Centre[1], 150) << "tile " << Tile + 1;
	}
}

// A number beyond the double range reads as infinite, which the engine's writer prints as "inf": stored,
// it would make the profile unreadable and the kit's hand roles would drop out with it.
TEST_F(KitFiles, PlacementNumbersThatAreNotFiniteAreRefusedAndTheProfileStillLoads)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	ASSERT_EQ(Call("set_kit_roles", {{"kit", "Town"}, {"roles", {{"SM_Tree_Oak", "prop"}}}})["ok"], true);
	// A numeric text is read as a number too: one of 401 digits reads as infinite.
	const std::string Overflowing = "1" + std::string(400, '0');
	struct FCase
	{
		std::string Arguments;
		const char* Item;
		const char* Why;
	};
	const FCase Cases[] = {
		{R"("street": {"SM_Lamp": {"zone": "curb", "spacing_cm": 1e400}})", "SM_Lamp", "spacing_cm must be a finite number"},
		{R"("street": {"SM_Lamp": {"zone": "curb", "spacing_cm": 300, "yaw": -1e400}})", "SM_Lamp", "yaw must be a finite number"},
		{R"("street": {"SM_Lamp": {"spacing_cm": ")" + Overflowing + R"("}})", "SM_Lamp", "spacing_cm must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "offset_cm": [1e400, 0, 0]}])",
			"SM_Wall_01>SM_Window_01",
			"offset_cm[0] must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "offset_cm": [0, 0, -1e400]}])",
			"SM_Wall_01>SM_Window_01",
			"offset_cm[2] must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "yaw": 1e400}])", "SM_Wall_01>SM_Window_01", "yaw must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "yaw": "-)" + Overflowing + R"("}])",
			"SM_Wall_01>SM_Window_01",
			"yaw must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "p": 1e400}])", "SM_Wall_01>SM_Window_01", "p must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "anchor": {"side": "back", "gap_cm": 1e400}}])",
			"SM_Wall_01>SM_Window_01",
			"anchor.gap_cm must be a finite number"},
		{R"("companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "anchor": {"gap_cm": ")" + Overflowing + R"("}}])",
			"SM_Wall_01>SM_Window_01",
			"anchor.gap_cm must be a finite number"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Arguments.substr(0, 120));
		const std::string Text = CallText("set_kit_placement", R"({"kit": "Town", )" + Case.Arguments + "}");
		ASSERT_TRUE(json::accept(Text)) << Text;
		const json Result = json::parse(Text);
		EXPECT_EQ(Result["ok"], true);
		EXPECT_EQ(Result["changed"], 0);
		EXPECT_EQ(Result["rejected"], json::array({{{"item", Case.Item}, {"why", Case.Why}}}));
		EXPECT_TRUE(json::accept(ReadBytes(ProfileFile("Town"))));
		TArray<FString> Folders;
		TMap<FString, FString> HandRoles;
		EXPECT_TRUE(LoadKitProfile(TEXT("Town"), Folders, HandRoles, nullptr));
		EXPECT_EQ(Utf8(HandRoles.FindRef(TEXT("/Game/Town/SM_Tree_Oak.SM_Tree_Oak"))), "prop");
	}
	EXPECT_EQ(Call("describe_kit", {{"kit", "Town"}})["roles_set_by_hand_list"], json::parse(R"({"SM_Tree_Oak":"prop"})"));
	EXPECT_FALSE(AnyFileKeptAside());
	// The finite forms of the same members still land.
	const json Kept = json::parse(CallText("set_kit_placement",
		R"({"kit": "Town", "street": {"SM_Lamp": {"spacing_cm": 300, "yaw": 90}}, "companions": [{"host": "SM_Wall_01", "mesh": "SM_Window_01", "offset_cm": [1, 2, 3], "yaw": 90, "p": 0.5}]})"));
	EXPECT_EQ(Kept["changed"], 2);
	EXPECT_FALSE(Kept.contains("rejected"));
}

// However a number that is not finite reaches a kit, the profile writer refuses it: the file on disk
// stays as it was and keeps reading.
TEST_F(KitFiles, TheProfileWriterNeverWritesANumberThatIsNotFinite)
{
	LoadTown();
	FKit Kit = Scan({"/Game/Town"}, "Town");
	const std::string Held = ReadBytes(ProfileFile("Town"));
	for (const double Bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
	{
		const TSharedPtr<FJsonObject> Rule = MakeShared<FJsonObject>();
		Rule->SetStringField(TEXT("zone"), TEXT("curb"));
		Rule->SetNumberField(TEXT("spacing_cm"), Bad);
		Kit.Placement = ParseObject(R"({"overrides": {"street": {}}})");
		Kit.Placement->GetObjectField(TEXT("overrides"))->GetObjectField(TEXT("street"))->SetObjectField(TEXT("SM_Lamp"), Rule);
		EXPECT_FALSE(SaveKitProfile(Kit));
		EXPECT_EQ(ReadBytes(ProfileFile("Town")), Held);
	}
	EXPECT_FALSE(AnyFileKeptAside());
}

// While the editor's asset registry is still discovering the project's assets it answers with part of
// them: every kit tool answers "scanning" as list_assets does, before reading a kit, and no profile
// is written from what it would have seen.
TEST_F(KitFiles, KitToolsAnswerScanningWhileTheRegistryIsStillDiscovering)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	FCitySetup Setup;
	Setup.Kit = TEXT("Town");
	SaveCitySetup(Setup);
	const std::string Held = ReadBytes(ProfileFile("Town"));
	const json Scanning = json::parse(R"({"ok":false,"code":"scanning","message":"The editor is still scanning project assets. Try again in a moment."})");
	UE::StandIn::SetRegistryLoading(true);
	const std::vector<std::pair<std::string, json>> Calls = {
		{"list_assets", {{"path", "/Game/Town"}}},
		{"classify_assets", {{"folder", "/Game/Town"}, {"kit", "Fresh"}}},
		{"analyze_kit", {{"kit", "Town"}}},
		{"analyze_kit", json::object()},
		{"describe_kit", {{"kit", "Town"}}},
		{"kit_contact_sheet", {{"kit", "Town"}, {"names", "SM_Tree_Oak"}}},
		{"set_kit_roles", {{"kit", "Town"}, {"roles", {{"SM_Tree_Oak", "prop"}}}}},
		{"set_kit_placement", {{"kit", "Town"}, {"reset", true}}},
		{"make_building_grammar", {{"kit", "Town"}}},
	};
	for (const auto& [Tool, Arguments] : Calls)
		EXPECT_EQ(Call(Tool, Arguments), Scanning) << Tool << " " << Arguments.dump();
	// The panel's own scan refuses too, and no path writes a profile meanwhile.
	FKit Kit;
	FString Error;
	EXPECT_FALSE(ScanKitFolders({TEXT("/Game/Town")}, TEXT("Panel"), Kit, Error));
	EXPECT_EQ(Utf8(Error), "The editor is still scanning project assets. Try again in a moment.");
	Kit.Name = TEXT("Town");
	EXPECT_FALSE(SaveKitProfile(Kit));
	EXPECT_EQ(ReadBytes(ProfileFile("Town")), Held);
	EXPECT_FALSE(fs::exists(ProfileFile("Fresh")));
	EXPECT_FALSE(fs::exists(ProfileFile("Panel")));

	UE::StandIn::SetRegistryLoading(false);
	EXPECT_EQ(Call("analyze_kit", {{"kit", "Town"}})["ok"], true);
}

// A folder no name can hold is a wrong argument (bad_args), never a kit that is missing; a folder of
// exactly 1,023 characters fits, and one that grows past the limit only with the /Game/ it is read
// under is told that the limit counts that prefix.
TEST_F(KitFiles, AFolderTooLongForANameIsABadArgumentOfEveryKitToolAndTheLimitCountsWhatWasGiven)
{
	LoadTown();
	const std::string Prefixed = "folder is longer than 1023 characters as the full content path it stands for: the limit counts the /Game/ a "
								 "relative path is read under and an asset's name after the dot";
	const struct
	{
		std::string Folder;
		std::string Message;
	} Cases[] = {
		{std::string(1100, 'a'), "folder is longer than 1023 characters"},
		{std::string(1023, 'a'), Prefixed},
	};
	for (const auto& Case : Cases)
		for (const char* Tool : {"classify_assets", "analyze_kit", "kit_contact_sheet", "describe_kit", "make_building_grammar"})
		{
			const json Refused = Call(Tool, {{"folder", Case.Folder}});
			EXPECT_EQ(Refused["code"], "bad_args") << Tool << " " << Case.Folder.size();
			EXPECT_EQ(Refused["message"], Case.Message) << Tool << " " << Case.Folder.size();
		}
	// Exactly 1,023 characters as given, /Game/ included: looked for, not refused for its length.
	const json Fits = Call("classify_assets", {{"folder", "/Game/" + std::string(1017, 'a')}});
	EXPECT_EQ(Fits["code"], "not_found");
	EXPECT_EQ(Fits["message"].get<std::string>().find("longer than"), std::string::npos);
	FKit Kit;
	FString Error;
	EXPECT_FALSE(ScanKitFolders({FString(std::string(1023, 'a').c_str())}, FString(), Kit, Error));
	EXPECT_EQ(Utf8(Error), Prefixed);
}

// Lists and maps of names a caller sends are held to the item tools' batch limit, rejections are listed
// ten at most with a count of the rest, and a kit keeps at most 100 example maps: when they are
// written (the rest left out, and said so) and when they are read (a profile that holds more).
TEST_F(KitFiles, NameListsMeetTheBatchLimitRejectionsAreCappedAndStoredExamplesAreBounded)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	auto Maps = [](int From, int Count)
	{
		json List = json::array();
		for (int Index = From; Index < From + Count; ++Index)
			List.push_back("/Game/Maps/Example_" + std::to_string(Index));
		return List;
	};
	json Roles = json::object();
	for (int Index = 0; Index < 1001; ++Index)
		Roles["SM_Nothing_" + std::to_string(Index)] = "tree";
	const std::string Before = ReadBytes(ProfileFile("Town"));
	const struct
	{
		const char* Tool;
		json Arguments;
		std::string Message;
	} TooMany[] = {
		{"set_kit_roles", {{"kit", "Town"}, {"roles", Roles}}, "roles holds 1001 entries; the limit is 1000 per call."},
		{"set_kit_placement", {{"kit", "Town"}, {"examples", Maps(0, 1001)}}, "examples holds 1001 entries; the limit is 1000 per call."},
		{"kit_contact_sheet", {{"kit", "Town"}, {"names", Maps(0, 1001)}}, "names holds 1001 entries; the limit is 1000 per call."},
	};
	for (const auto& Case : TooMany)
	{
		const json Refused = Call(Case.Tool, Case.Arguments);
		EXPECT_EQ(Refused["code"], "too_many") << Case.Tool;
		EXPECT_EQ(Refused["message"], Case.Message) << Case.Tool;
	}
	EXPECT_EQ(ReadBytes(ProfileFile("Town")), Before);

	json Fifteen = json::object();
	for (int Index = 0; Index < 15; ++Index)
		Fifteen["SM_Nothing_" + std::to_string(Index)] = "tree";
	Fifteen["SM_Tree_Oak"] = "tree";
	const json Set = Call("set_kit_roles", {{"kit", "Town"}, {"roles", Fifteen}});
	ASSERT_EQ(Set["ok"], true) << Set.dump().substr(0, 300);
	EXPECT_EQ(Set["rejected"].size(), 10u);
	EXPECT_EQ(Set["rejected_more"], 5);
	EXPECT_EQ(Set["set"], 1);

	json Names = Maps(0, 14);
	Names.push_back("SM_Tree_Oak");
	const json Sheet = Call("kit_contact_sheet", {{"kit", "Town"}, {"names", Names}});
	ASSERT_EQ(Sheet["ok"], true) << Sheet.dump().substr(0, 300);
	EXPECT_EQ(Sheet["not_found"].size(), 10u);
	EXPECT_EQ(Sheet["not_found_more"], 4);
	const json NoneFound = Call("kit_contact_sheet", {{"kit", "Town"}, {"names", Maps(0, 14)}});
	EXPECT_EQ(NoneFound["code"], "not_found");
	EXPECT_EQ(NoneFound["message"].get<std::string>().find("Example_10"), std::string::npos);
	EXPECT_NE(NoneFound["message"].get<std::string>().find("Example_9 and 4 more in the kit"), std::string::npos) << NoneFound["message"];

	// 90 examples, then 60 more: the kit keeps the first 100 and says how many it left out.
	EXPECT_FALSE(Call("set_kit_placement", {{"kit", "Town"}, {"examples", Maps(0, 90)}}).contains("examples_left_out"));
	const json Full = Call("set_kit_placement", {{"kit", "Town"}, {"examples", Maps(90, 60)}});
	ASSERT_EQ(Full["ok"], true) << Full.dump().substr(0, 300);
	EXPECT_EQ(Full["examples_left_out"], 50);
	EXPECT_EQ(Full["examples_note"], "A kit keeps at most 100 example maps: the last 50 given were left out. Unmark some (examples_remove) to mark others.");
	EXPECT_EQ(ProfileJson("Town")["placement"]["examples"], Maps(0, 100));

	// A profile that holds more (edited by hand) is read through the same bound.
	json Profile = ProfileJson("Town");
	Profile["placement"]["examples"] = Maps(0, 5000);
	WriteBytes(ProfileFile("Town"), Profile.dump());
	FKit Kit;
	FString Error;
	ASSERT_TRUE(LoadKit(TEXT("Town"), Kit, Error)) << Utf8(Error);
	EXPECT_EQ(Kit.Placement->GetArrayField(TEXT("examples")).Num(), 100);
	const std::string Placement = CallText("get_kit_placement", R"({"kit": "Town"})");
	EXPECT_LT(Placement.size(), 64u * 1024u);
}

// A folder list is held to the batch limit in every kit tool, as build_pcg_city holds its own: each
// folder would be looked for on the game thread, compared with every other and named in the answer.
TEST_F(KitFiles, FolderListsOfEveryKitToolMeetTheBatchLimit)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	const std::string Before = ReadBytes(ProfileFile("Town"));
	json Missing = json::array();
	for (int Index = 0; Index < 1001; ++Index)
		Missing.push_back("/Game/Missing_" + std::to_string(Index));
	for (const char* Tool : {"classify_assets",
			 "analyze_kit",
			 "kit_contact_sheet",
			 "describe_kit",
			 "learn_kit_layout",
			 "get_kit_placement",
			 "set_kit_placement",
			 "build_kit_sample",
			 "build_with_kit",
			 "make_building_grammar"})
		for (const char* Key : {"folders", "folder"})
		{
			const json Refused = Call(Tool, {{Key, Missing}});
			EXPECT_EQ(Refused["code"], "too_many") << Tool << " " << Key;
			EXPECT_EQ(Refused["message"], std::string(Key) + " holds 1001 entries; the limit is 1000 per call.") << Tool << " " << Key;
		}
	EXPECT_EQ(ReadBytes(ProfileFile("Town")), Before);
	// A list at the limit is read as before.
	Missing.erase(Missing.begin());
	EXPECT_EQ(Call("classify_assets", {{"folders", Missing}})["code"], "not_found");
}

// The engine stops the editor on a name of 1,024 characters or more. A caller's text that becomes one
// is refused before the profile is written; a profile edited by hand that holds one loses that entry,
// with a note, instead of stopping the editor on every learn.
TEST_F(KitFiles, ANameTooLongForTheEngineIsRefusedUnsavedAndAStoredOneIsSkippedWithANote)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	const std::string Long = "/Game/Maps/" + std::string(2000, 'a');
	const std::string Before = ReadBytes(ProfileFile("Town"));
	for (const char* Key : {"examples", "examples_remove", "disable", "enable"})
	{
		const json Refused = Call("set_kit_placement", {{"kit", "Town"}, {Key, {"/Game/Maps/Harbor", Long}}});
		EXPECT_EQ(Refused["code"], "bad_args") << Key;
		EXPECT_EQ(Refused["message"], std::string(Key) + " is longer than 1023 characters") << Key;
		EXPECT_EQ(ReadBytes(ProfileFile("Town")), Before) << Key;
	}
	const json Learn = Call("learn_kit_layout", {{"kit", "Town"}, {"sources", {Long}}});
	EXPECT_EQ(Learn["code"], "bad_args");
	EXPECT_EQ(Learn["message"], "sources is longer than 1023 characters");

	json Profile = ProfileJson("Town");
	Profile["placement"]["examples"] = {Long, "/Game/Maps/Harbor"};
	WriteBytes(ProfileFile("Town"), Profile.dump());
	const json Learned = Call("learn_kit_layout", {{"kit", "Town"}});
	ASSERT_EQ(Learned["ok"], true) << Learned.dump().substr(0, 400);
	int Skipped = 0;
	for (const json& Source : Learned["sources"])
	{
		if (Source.value("why", "") == "skipped: longer than 1023 characters, more than a name holds")
		{
			++Skipped;
			EXPECT_EQ(Source["package"], Long.substr(0, 80) + "...");
			EXPECT_EQ(Source["used"], false);
		}
	}
	EXPECT_EQ(Skipped, 1) << Learned["sources"].dump().substr(0, 400);
}

// A call whose every entry is refused, or that asks for nothing, says that nothing was saved.
TEST_F(KitFiles, SetKitPlacementSaysWhenNothingWasSaved)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	struct FCase
	{
		json Arguments;
		int Changed;
		const char* Next;
	};
	const FCase Cases[] = {
		{{{"kit", "Town"}, {"companions", {{{"host", "SM_Nowhere"}, {"mesh", "SM_Window_01"}}}}, {"facade_front", "up"}},
			0,
			"Nothing was saved: every entry was rejected (see rejected for why)."},
		{{{"kit", "Town"}}, 0, "Nothing was saved: the call changed no rule."},
		{{{"kit", "Town"}, {"facade_front", "+Y"}}, 1, "Saved in the kit profile. Regenerate the city (regenerate_pcg) or build it again to see it."},
	};
	for (const FCase& Case : Cases)
	{
		const json Result = Call("set_kit_placement", Case.Arguments);
		ASSERT_EQ(Result["ok"], true) << Result.dump();
		EXPECT_EQ(Result["changed"], Case.Changed) << Case.Arguments.dump();
		EXPECT_EQ(Result["next"], Case.Next) << Case.Arguments.dump();
	}
	EXPECT_EQ(ProfileJson("Town")["placement"]["overrides"]["facade_front"], "+Y");
}

// Named sources past what one answer lists are neither read nor listed nor kept, only counted: a
// caller's long list does not become an answer and a profile of that size.
TEST_F(KitFiles, LearnKitLayoutKeepsABoundedListOfNamedSourcesAndCountsTheRest)
{
	LoadTown();
	ASSERT_EQ(Call("classify_assets", {{"folder", "/Game/Town"}, {"kit", "Town"}})["ok"], true);
	json Sources = json::array();
	for (int Index = 0; Index < 5000; ++Index)
		Sources.push_back("/Game/Maps/Nowhere_" + std::to_string(Index));
	const json Learned = Call("learn_kit_layout", {{"kit", "Town"}, {"sources", Sources}});
	ASSERT_EQ(Learned["ok"], true) << Learned.dump().substr(0, 400);
	EXPECT_EQ(Learned["sources"].size(), 64u);
	EXPECT_EQ(Learned["sources"][63]["package"], "/Game/Maps/Nowhere_63");
	EXPECT_EQ(Learned["sources_left_out"], 4936);
	EXPECT_EQ(Learned["sources_note"], "4936 more sources were given or found than one answer lists: they were neither read nor listed.");
	const json Kept = ProfileJson("Town")["placement"]["learned"];
	EXPECT_EQ(Kept["sources"].size(), 64u);
	EXPECT_EQ(Kept["sources_left_out"], 4936);
}
