// What the city panel's Kit step does behind its buttons: the kit from the Content Browser's
// selection, the reading of the placement status, and the role set by hand from the review.
#include "PluginTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "AssetThumbnail.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Modules/ModuleManager.h"
#include "IContentBrowserSingleton.h"
#include "Panels/CorvantisKitSectionActions.h"
#include "StandInFixture.h"
#include "Tools/City/CorvantisCitySetup.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Widgets/Notifications/SNotificationList.h"

using TestSupport::Utf8;

namespace
{
// The bench sits one folder below the walls, so its object path includes Props while its bare
// asset name does not. /Game/Empty is listed as a folder without assets, which gives the kit scan
// a real folder that it must refuse.
const char* KitSectionFixture = R"({
  "map": "Market",
  "folders": ["/Game/Empty"],
  "assets": [
    {"path": "/Game/Town/SM_Wall_01", "class": "StaticMesh", "size": [400, 20, 300]},
    {"path": "/Game/Town/SM_Window_01", "class": "StaticMesh", "size": [400, 20, 300]},
    {"path": "/Game/Town/Props/SM_Bench_A", "class": "StaticMesh", "size": [150, 50, 80]}
  ]
})";

// One notification reduced to its text and outcome, with equality so that a test can compare a
// whole list of notices in one expectation.
struct FKitSectionNotice
{
	std::string Text;
	bool bOk;
	bool operator==(const FKitSectionNotice& Other) const { return Text == Other.Text && bOk == Other.bOk; }
};

// GoogleTest prints a notice through this operator when an expectation fails. It has to share the
// struct's namespace to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& Out, const FKitSectionNotice& Notice)
{
	return Out << (Notice.bOk ? "ok: " : "failed: ") << Notice.Text;
}

// Reads the notices and then clears the manager, so each call returns just what was shown since
// the previous call or reset. Completion states other than CS_Success count as failed.
std::vector<FKitSectionNotice> TakeKitSectionNotices()
{
	std::vector<FKitSectionNotice> Out;
	for (const TSharedRef<SNotificationItem>& Item : FSlateNotificationManager::Get().StandInNotifications())
		Out.push_back({Utf8(Item->StandInGetInfo().Text.ToString()), Item->GetCompletionState() == SNotificationItem::CS_Success});
	FSlateNotificationManager::Get().StandInReset();
	return Out;
}

std::vector<std::string> ToStrings(const TArray<FString>& Values)
{
	std::vector<std::string> Out;
	for (const FString& Value : Values)
		Out.push_back(Utf8(Value));
	return Out;
}
} // namespace

class KitSectionActions : public FPluginTest
{
protected:
	// The editor has to be started before the fixture is loaded. The listener is added last, so
	// nothing broadcast during the set-up is counted.
	void SetUp() override
	{
		StartEditor("[/Script/CorvantisUnreal.CorvantisUnrealSettings]\nbAutoStartServer=False\n");
		FString Error;
		ASSERT_TRUE(UE::StandIn::LoadFixture(FString(KitSectionFixture), Error)) << Utf8(Error);
		FSlateNotificationManager::Get().StandInReset();
		Changes = OnCitySetupChanged().AddLambda([this] { ++Broadcasts; });
	}
	void TearDown() override
	{
		// The lambda captured this fixture's address and GoogleTest builds a new fixture object
		// for each test, so a listener left behind would later write to a destroyed object.
		OnCitySetupChanged().Remove(Changes);
		UE::StandIn::SetContentBrowserSelection({}, {});
		FSlateNotificationManager::Get().StandInReset();
		FPluginTest::TearDown();
	}

	FDelegateHandle Changes;
	// Counts the set-up broadcasts of one test; it starts at zero each time because the fixture
	// object is new.
	int32 Broadcasts = 0;
};

TEST_F(KitSectionActions, TheBrowsersTreeComesFirstAndItsAllPrefixIsCut)
{
	struct FCase
	{
		TArray<FString> Tree;
		TArray<FString> Items;
		std::vector<std::string> Folders;
	};
	// In the first row a folder picked in the tree wins and /Game/Other is ignored. The second row
	// falls back to the items: /all/Game/A loses its prefix whatever the case, /Alley/X stays
	// because the prefix must be a whole segment, and a bare /All stays because nothing follows
	// it.
	const FCase Cases[] = {
		{{TEXT("/All/Game/Kits/Town")}, {TEXT("/Game/Other")}, {"/Game/Kits/Town"}},
		{{}, {TEXT("/all/Game/A"), TEXT("/Game/B"), TEXT("/Alley/X"), TEXT("/All")}, {"/Game/A", "/Game/B", "/Alley/X", "/All"}},
		{{}, {}, {}},
	};
	for (const FCase& Case : Cases)
	{
		UE::StandIn::SetContentBrowserSelection(Case.Tree, Case.Items);
		EXPECT_EQ(ToStrings(GetSelectedContentBrowserFolders()), Case.Folders);
	}
}

TEST_F(KitSectionActions, UsingTheSelectedFolderSetsTheKitOrLeavesTheSetUpAsItWas)
{
	// With nothing selected the call fails, shows a hint and sends no broadcast, so listeners are
	// not refreshed for nothing.
	EXPECT_FALSE(UseSelectedContentBrowserFoldersAsKit());
	EXPECT_EQ(TakeKitSectionNotices(), (std::vector<FKitSectionNotice>{{"Select your models' folder in the Content Browser first.", false}}));
	EXPECT_EQ(Broadcasts, 0);

	UE::StandIn::SetContentBrowserSelection({TEXT("/All/Game/Town")}, {});
	EXPECT_TRUE(UseSelectedContentBrowserFoldersAsKit());
	EXPECT_EQ(TakeKitSectionNotices(), (std::vector<FKitSectionNotice>{{"Kit ready: /Game/Town", true}}));
	// The kit takes its name from the folder's last segment: /All/Game/Town is cut to /Game/Town
	// and saved as Town.
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), "Town");
	EXPECT_EQ(ToStrings(LoadCitySetup().KitFolders), std::vector<std::string>{"/Game/Town"});
	EXPECT_EQ(Broadcasts, 1);

	// A folder without meshes: the scan's text, and the kit stays.
	UE::StandIn::SetContentBrowserSelection({}, {TEXT("/All/Game/Empty")});
	EXPECT_FALSE(UseSelectedContentBrowserFoldersAsKit());
	EXPECT_EQ(TakeKitSectionNotices(),
		(std::vector<FKitSectionNotice>{{"No static meshes under /Game/Empty. Check the folder with list_assets (path like /Game/MyKit).", false}}));
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), "Town");
	EXPECT_EQ(Broadcasts, 1);
}

TEST_F(KitSectionActions, ThePlacementStatusIsReadByItsFirstWordAndFirstNumber)
{
	struct FCase
	{
		const TCHAR* Status;
		EKitPlacementKind Kind;
		int32 Rules;
	};
	// The opening words choose the kind, ignoring case, and the first run of digits gives the
	// number, whatever it counts: "2 Blueprints and 0 maps" yields 2. Text without digits yields
	// 0, and a number too large for int32 is held at 2147483647.
	const FCase Cases[] = {
		{TEXT("learned 12 placement rules from 3 maps."), EKitPlacementKind::Learned, 12},
		{TEXT("Learned 0 placement rules from the selection."), EKitPlacementKind::Learned, 0},
		{TEXT("no example (default rules by kind only)"), EKitPlacementKind::Proposed, 0},
		{TEXT("no example of the kit shows where pieces go: 7 rules proposed from names and shapes."), EKitPlacementKind::Proposed, 7},
		{TEXT("not learned: 2 Blueprints and 0 maps of the kit place its pieces together"), EKitPlacementKind::Pending, 2},
		{TEXT(""), EKitPlacementKind::Pending, 0},
		{TEXT("learned 99999999999999999999 rules"), EKitPlacementKind::Learned, 2147483647},
	};
	for (const FCase& Case : Cases)
	{
		// Starts at -1, which no row expects, so the rows expecting 0 prove that the parser wrote
		// its output.
		int32 Rules = -1;
		EXPECT_EQ(ParsePlacementStatus(Case.Status, Rules), Case.Kind) << Utf8(Case.Status);
		EXPECT_EQ(Rules, Case.Rules) << Utf8(Case.Status);
	}
}

TEST_F(KitSectionActions, AReviewedRoleIsSetQuietlyAndARefusalIsShownWithoutTellingThePanels)
{
	FString Error;
	ASSERT_TRUE(SetKitFromSelectedFolder({TEXT("/Game/Town")}, Error)) << Utf8(Error);
	// Taken after the kit is set, so a broadcast from that step does not count towards the ones
	// checked below.
	const int32 Before = Broadcasts;
	// The short name is what follows the slash, the whole text when there is none, and empty when
	// the slash comes last.
	EXPECT_EQ(Utf8(GetReviewShortName(TEXT("props/bench_a"))), "bench_a");
	EXPECT_EQ(Utf8(GetReviewShortName(TEXT("bench_a"))), "bench_a");
	EXPECT_EQ(Utf8(GetReviewShortName(TEXT("props/"))), "");

	// The choices in menu order; "Street prop" is the fourth.
	std::vector<std::string> Roles;
	for (const FReviewRoleChoice& Choice : GetReviewRoleChoices())
		Roles.push_back(Utf8(Choice.Role));
	EXPECT_EQ(Roles, (std::vector<std::string>{"facade:wall", "facade:window", "road:sidewalk", "prop:street", "prop:facade", "building", "exclude"}));

	// Index 3 is prop:street in the list checked above, so reordering the choices would change the
	// role applied here.
	ApplyReviewedRole(TEXT("Town"), TEXT("SM_Bench_A"), GetReviewRoleChoices()[3].Role);
	EXPECT_TRUE(TakeKitSectionNotices().empty());
	EXPECT_EQ(Broadcasts, Before + 1);
	FKit Kit;
	ASSERT_TRUE(LoadKit(TEXT("Town"), Kit, Error));
	// The role was given by asset name alone but is stored under the full object path, so the
	// lookup needs the folder and the repeated name.
	const FString* Hand = Kit.HandRoles.Find(TEXT("/Game/Town/Props/SM_Bench_A.SM_Bench_A"));
	ASSERT_NE(Hand, nullptr);
	EXPECT_EQ(Utf8(*Hand), "prop:street");

	// Refusals: an empty guess, a family the kit does not have, a kit that is gone.
	ApplyReviewedRole(TEXT("Town"), TEXT("SM_Wall_01"), TEXT(""));
	ApplyReviewedRole(TEXT("Town"), TEXT("props/nothing"), TEXT("prop:street"));
	ApplyReviewedRole(TEXT("Gone"), TEXT("SM_Wall_01"), TEXT("facade:wall"));
	const std::vector<FKitSectionNotice> Shown = TakeKitSectionNotices();
	// An assertion rather than an expectation, because the lines below index three elements.
	ASSERT_EQ(Shown.size(), 3u);
	// Calling rfind with position 0 tests for a prefix, which leaves the rest of the message free
	// to change.
	EXPECT_EQ(Shown[0].Text.rfind("unknown role: use one of ", 0), 0u) << Shown[0];
	EXPECT_EQ(Shown[1], (FKitSectionNotice{"not a mesh or a family of this kit (names and families from analyze_kit)", false}));
	EXPECT_EQ(Shown[2].Text.rfind("No kit profile named Gone", 0), 0u) << Shown[2];
	for (const FKitSectionNotice& Notice : Shown)
		EXPECT_FALSE(Notice.bOk) << Notice;
	EXPECT_EQ(Broadcasts, Before + 1);
	// Loads the kit again to show that the refusals stored nothing: the bench's role is still the
	// single entry.
	ASSERT_TRUE(LoadKit(TEXT("Town"), Kit, Error));
	EXPECT_EQ(Kit.HandRoles.Num(), 1);
}

TEST_F(KitSectionActions, TheRegistryFindsAMeshByItsObjectPathAndItsThumbnailLivesWithItsWidget)
{
	const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	// The lookup ignores case and returns the registered spelling. A package path without the
	// object name after the dot finds nothing, and neither does an empty path.
	const FAssetData Wall = Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/game/town/sm_wall_01.SM_Wall_01")));
	ASSERT_TRUE(Wall.IsValid());
	EXPECT_EQ(Utf8(Wall.GetObjectPathString()), "/Game/Town/SM_Wall_01.SM_Wall_01");
	EXPECT_FALSE(Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Town/SM_Wall_01"))).IsValid());
	EXPECT_FALSE(Registry.GetAssetByObjectPath(FSoftObjectPath()).IsValid());

	// Counts taken beforehand make the later checks relative, so pools or thumbnails already alive
	// do not matter.
	const int32 Pools = UE::StandIn::CountLiveThumbnailPools();
	const int32 Thumbnails = UE::StandIn::GetLiveAssetThumbnails().Num();
	TSharedPtr<FAssetThumbnailPool> Pool = MakeShared<FAssetThumbnailPool>(24);
	TSharedPtr<FAssetThumbnail> Thumbnail = MakeShared<FAssetThumbnail>(Wall, 48, 48, Pool);
	TSharedPtr<SWidget> Shown = Thumbnail->MakeThumbnailWidget().ToSharedPtr();
	EXPECT_EQ(UE::StandIn::CountLiveThumbnailPools(), Pools + 1);
	ASSERT_EQ(UE::StandIn::GetLiveAssetThumbnails().Num(), Thumbnails + 1);
	EXPECT_EQ(UE::StandIn::GetThumbnailOfWidget(*Shown), Thumbnail.Get());
	EXPECT_EQ(Thumbnail->GetSize(), FIntPoint(48, 48));
	// The thumbnail does not keep its pool; its widget keeps the thumbnail.
	Pool.Reset();
	// Dropping this pointer leaves the widget as the thumbnail's last owner, so the live count
	// falls back only once Shown is reset.
	Thumbnail.Reset();
	EXPECT_EQ(UE::StandIn::CountLiveThumbnailPools(), Pools);
	EXPECT_EQ(UE::StandIn::GetLiveAssetThumbnails().Num(), Thumbnails + 1);
	Shown.Reset();
	EXPECT_EQ(UE::StandIn::GetLiveAssetThumbnails().Num(), Thumbnails);
}
