// The city panel's Kit step: the card that asks for a kit, the kit chooser, the teach menu and the
// tree the step builds for a saved kit.
#include "CityPanelFixture.h"
#include "IContentBrowserSingleton.h"
#include "AssetThumbnail.h"
#include "HAL/FileManager.h"
#include "Panels/CorvantisKitSectionActions.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Styling/StyleColors.h"
#include "Tools/City/CorvantisCitySummary.h"
#include "Tools/Kit/CorvantisKitScan.h"

namespace
{
// Gathers the shown texts under any widget, so the tests also use it on an expandable area. A null
// menu gives an empty list, so a caller that skips the null check gets a failed lookup instead of
// a crash.
std::vector<std::string> MenuTexts(const TSharedPtr<SWidget>& Menu)
{
	std::vector<std::string> Out;
	if (Menu)
		for (const FString& Text : ReadShownTexts(Menu.ToSharedRef()))
			Out.push_back(Utf8(Text));
	return Out;
}

// Writes the object on one line without spaces, so an expected value can be typed as plain text,
// such as {"blob":"facade:window"}. An invalid object gives an empty string.
std::string KitStepJson(const TSharedPtr<FJsonObject>& Object)
{
	FString Out;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
	if (Object.IsValid())
		FJsonSerializer::Serialize(Object.ToSharedRef(), Writer);
	return Utf8(Out);
}

// Returns null when the summary is null or has no "kit" object. The returned pointer shares the
// object inside the summary: it stays valid after a temporary summary is gone, and a change made
// through it changes that summary, which EditKitPart relies on.
TSharedPtr<FJsonObject> KitPartOf(const TSharedPtr<FJsonObject>& Summary)
{
	const TSharedPtr<FJsonObject>* Kit = nullptr;
	return Summary.IsValid() && Summary->TryGetObjectField(TEXT("kit"), Kit) ? *Kit : nullptr;
}

// Looks up one entry of the kit's "review" array. A null kit, a kit without the array and an index
// past its end all give null, so a caller can loop to a fixed count and skip what is not there.
TSharedPtr<FJsonObject> ReviewEntryOf(const TSharedPtr<FJsonObject>& Kit, int32 Index)
{
	const TArray<TSharedPtr<FJsonValue>>* Review = nullptr;
	return Kit.IsValid() && Kit->TryGetArrayField(TEXT("review"), Review) && Review->IsValidIndex(Index) ? (*Review)[Index]->AsObject() : nullptr;
}

// Meshes the analyzer cannot place, each a family of its own.
const char* const UnclearPieceNames[] = {"SM_Zorp",
	"SM_Quib",
	"SM_Flum",
	"SM_Grob",
	"SM_Vank",
	"SM_Trel",
	"SM_Mub",
	"SM_Yost",
	"SM_Drin",
	"SM_Poz",
	"SM_Wub",
	"SM_Skee",
	"SM_Blik",
	"SM_Frap",
	"SM_Gonk"};
} // namespace

// Runs the panel against the real kit tools, with two hooks in the table that
// GetKitSectionServices returns by reference: SetRoles, which is recorded and passed on, and
// ReadKitSummary, which a test may replace to change what the panel reads. The table outlives a
// test, so each hook has to be put back. Panel wording in the expectations goes through Say, so
// the same tests hold in English and in Spanish.
class CityPanelKit : public CityPanel
{
protected:
	void SetUp() override
	{
		// Kept first, so that a set-up that stops half way still puts the plug-in's own back.
		SavedServices = GetKitSectionServices();
		CityPanel::SetUp();
		// What the review sends is kept, and the kit's own role setting answers it.
		GetKitSectionServices().SetRoles = [this](const FString& KitName,
											   const TSharedPtr<FJsonObject>& Roles,
											   bool bReset,
											   FKit& OutKit,
											   TArray<TSharedPtr<FJsonValue>>& OutRejected,
											   FString& OutError)
		{
			// One entry per call: the kit's name, a space, the roles as condensed JSON, and "
			// reset" when the old roles are to be dropped. Choosing a street prop for bench_a
			// gives Bench {"props/bench_a":"prop:street"}. The expected strings have no " reset",
			// so a row that asked for one would fail its test.
			SentRoles.push_back(Utf8(KitName) + " " + KitStepJson(Roles) + (bReset ? " reset" : ""));
			// The call goes through to the real function, so an accepted role does reach the saved
			// kit and a refusal carries the kit's own wording.
			return SetKitRoles(KitName, Roles, bReset, OutKit, OutRejected, OutError);
		};
		// Counts the change broadcasts. Tests note the count after opening the panel and compare
		// against it, so what set-up and opening may send does not matter.
		Changes = OnCitySetupChanged().AddLambda([this] { ++Broadcasts; });
	}

	void TearDown() override
	{
		// The listener and the SetRoles hook both hold a pointer to this fixture, so both go
		// before the fixture does; a later broadcast or role change would otherwise call into a
		// destroyed object.
		OnCitySetupChanged().Remove(Changes);
		GetKitSectionServices() = SavedServices;
		// The Content Browser selection is global too. Left set, it would hand its folder to the
		// next test that uses the selected folder.
		UE::StandIn::SetContentBrowserSelection({}, {});
		CityPanel::TearDown();
	}

	// The panel reads the summary the tools make, with its kit part changed as the analyzer never would.
	void EditKitPart(std::function<void(FJsonObject& Kit)> Edit)
	{
		// Replaces the reader, so the edit is made again at each read and survives a refresh of
		// the panel. Edit is captured by value because the stored function outlives this call. A
		// second call replaces the first edit instead of adding to it, and a test that calls
		// BuildCitySummary itself sees the unedited summary.
		GetKitSectionServices().ReadKitSummary = [Edit]
		{
			const TSharedPtr<FJsonObject> Summary = BuildCitySummary(true);
			// A summary without a kit part is returned as it is, so an edit can be installed
			// before a kit is in use.
			if (const TSharedPtr<FJsonObject> Kit = KitPartOf(Summary))
				Edit(*Kit);
			return Summary;
		};
	}
	// Built on EditKitPart, so it takes the place of an earlier edit of either kind. With an empty
	// review list nothing is changed and nothing is reported; the row counts in the tests catch
	// that case.
	void EditFirstReviewEntry(std::function<void(FJsonObject& Entry)> Edit)
	{
		EditKitPart(
			[Edit](FJsonObject& Kit)
			{
				const TArray<TSharedPtr<FJsonValue>>* Review = nullptr;
				if (Kit.TryGetArrayField(TEXT("review"), Review) && !Review->IsEmpty())
					Edit(*(*Review)[0]->AsObject());
			});
	}

	// A kit whose only doubtful family is "blob", beside a facade the roles settle.
	void UseBlobKit(const char* Name)
	{
		// SM_Blob has an empty role, so UseKit writes no hand role for it and the analysis has to
		// guess, which puts it up for review. Its odd size comes back in the row as "37 x 53 x 11
		// cm".
		UseKit(Name, {{"SM_WallA", "facade_module:wall"}, {"SM_WinA", "facade_module:window"}, {"SM_Blob", "", "37, 53, 11"}}, "city");
	}

	TSharedPtr<SWidget> OpenMenuOn(const std::string& Text)
	{
		// Searches the Kit step's body, step 0, and not the whole panel. A button that is not
		// found is reported with EXPECT and gives null, because a fatal assertion cannot be used
		// in a function that returns a value.
		const TSharedPtr<SWidget> Button = FindWidgetByText(StepBody(Root(), 0), F(Text));
		EXPECT_TRUE(Button.IsValid()) << Text;
		return Button ? OpenMenu(Ref(Root()), *Button) : nullptr;
	}

	// The review rows, in order: the bordered box with the tooltip around each Accept button.
	TArray<TSharedRef<SWidget>> ReviewRows()
	{
		// Finds the rows through their Accept buttons: from each button it walks up the widget
		// path and takes the nearest border that has a tooltip. A button without such a border
		// adds no row, so the callers check the count before they index.
		TArray<TSharedRef<SWidget>> Rows;
		for (const TSharedRef<SWidget>& Accept : FindWidgetsByText(StepBody(Root(), 0), F(Say("Accept", "Aceptar"))))
		{
			const TArray<TSharedRef<SWidget>> Path = FindPath(Ref(Root()), *Accept);
			for (int32 Index = Path.Num() - 1; Index >= 0; --Index)
			{
				// Both conditions count: a border without a tooltip between the button and the row
				// is passed over.
				if (Path[Index]->GetType() == FName(TEXT("SBorder")) && Path[Index]->StandInHasToolTip())
				{
					Rows.Add(Path[Index]);
					// Stops at the innermost match, so one button gives one row even when a larger
					// box with a tooltip lies around it.
					break;
				}
			}
		}
		return Rows;
	}
	// The texts come in row order: name, guess, size, Accept, Change. A badge with an empty text
	// adds no entry, so such a row gives four texts instead of five and the indexes after the name
	// shift by one.
	std::vector<std::string> RowTexts(const TSharedRef<SWidget>& Row)
	{
		std::vector<std::string> Out;
		for (const FString& Text : ReadShownTexts(Row))
			Out.push_back(Utf8(Text));
		return Out;
	}
	// Searches inside the given row, because the kit's own header and the other rows have a Change
	// button as well. Returns false when the button, its menu or the label is not there, so
	// callers can assert on the result.
	bool ChooseRowRole(const TSharedRef<SWidget>& Row, const std::string& Label)
	{
		const TSharedPtr<SWidget> Change = FindWidgetByText(Row, F(Say("Change", "Cambiar")));
		const TSharedPtr<SWidget> Menu = Change ? OpenMenu(Ref(Root()), *Change) : nullptr;
		return Menu && UE::StandIn::Slate::ClickText(Menu.ToSharedRef(), F(Label));
	}
	// The 48-wide box of the row's picture, and what it holds.
	TSharedPtr<SWidget> RowPicture(const TSharedRef<SWidget>& Row)
	{
		// The row holds other boxes too, so the picture is told apart by its width override of 48.
		// An empty box of that width is skipped, and null means that no picture was found.
		for (const TSharedRef<SWidget>& Box : FindWidgetsByType(Row, TEXT("SBox")))
		{
			const FOptionalSize Width = StaticCastSharedRef<SBox>(Box)->StandInGetWidthOverride();
			if (Width.IsSet() && Width.Get() == 48.0f && !Box->GetChildrenForStandIn().IsEmpty())
				return Box->GetChildrenForStandIn()[0];
		}
		return nullptr;
	}
	// Loads the saved kit again instead of asking the panel, so it shows what was really stored.
	// Keys are full object paths such as /Game/Yard/Misc/SM_Blob.SM_Blob, and the sorted map lets
	// two results be compared whatever order the kit keeps them in.
	std::map<std::string, std::string> HandRolesOf(const char* KitName)
	{
		FKit Kit;
		FString Error;
		EXPECT_TRUE(LoadKit(FString(KitName), Kit, Error)) << Utf8(Error);
		std::map<std::string, std::string> Out;
		for (const auto& Role : Kit.HandRoles)
			Out[Utf8(Role.Key)] = Utf8(Role.Value);
		return Out;
	}

	// The services as they were before this test's hooks. Tests also take ReadKitSummary from here
	// to drop an edit half way through.
	FKitSectionServices SavedServices;
	// Grows with each call to the recording hook. A test with several parts clears it between
	// them, because the expectations compare the whole list.
	std::vector<std::string> SentRoles;
	FDelegateHandle Changes;
	int32 Broadcasts = 0;
};

// Covers both states of the chooser: without a kit it must not offer going back to none, and with
// a kit it must.
TEST_F(CityPanelKit, WithoutAKitTheStepAsksForOneAndOffersNoEmptyChoice)
{
	// No kit was saved or chosen by the fixture's set-up, so this is the panel of a fresh project.
	Open();
	EXPECT_EQ(StepTitles(Root())[0], Say("Kit  \u00b7  not chosen", "Kit  \u00b7  sin elegir"));
	EXPECT_NE(FindText(*StepBody(Root(), 0),
				  Say("Select it in the Content Browser, or right-click the folder > Corvantis. Without a kit the city uses Epic's sample pieces.",
					  "Selecci\u00f3nala en el Content Browser, o clic derecho en la carpeta > Corvantis. Sin kit, la ciudad usa las piezas de ejemplo de "
					  "Epic.")),
		nullptr);
	const TSharedPtr<SWidget> ChooserMenu = OpenMenuOn(Say("Saved kits", "Kits guardados"));
	ASSERT_TRUE(ChooserMenu.IsValid());
	const std::vector<std::string> Chooser = MenuTexts(ChooserMenu);
	EXPECT_NE(std::find(Chooser.begin(), Chooser.end(), Say("Use selected folder", "Usar carpeta seleccionada")), Chooser.end());
	// No profile yet: one entry says so and takes no click.
	const TSharedPtr<SWidget> NoneYet = FindWidgetByText(ChooserMenu.ToSharedRef(), F(Say("No saved kits yet", "A\u00fan no hay kits guardados")));
	// Fatal, because the next line dereferences the entry. The tree in the message shows what the
	// menu held instead.
	ASSERT_TRUE(NoneYet.IsValid()) << Utf8(DumpWidgetTree(ChooserMenu.ToSharedRef()));
	EXPECT_FALSE(IsWidgetEnabled(ChooserMenu.ToSharedRef(), *NoneYet));
	EXPECT_EQ(std::find(Chooser.begin(), Chooser.end(), Say("No kit (Epic's pieces)", "Sin kit (piezas de Epic)")), Chooser.end());

	// Once a kit is chosen, the chooser offers going back to none, and lists the saved kit.
	UseKitFor("city");
	// A new panel reads the new set-up from the start, so this part does not depend on the open
	// one noticing the change.
	Panel.Reset();
	Open();
	EXPECT_EQ(StepTitles(Root())[0], "Kit  \u00b7  AllKit");
	const std::vector<std::string> Change = MenuTexts(OpenMenuOn(Say("Change", "Cambiar")));
	EXPECT_NE(std::find(Change.begin(), Change.end(), "AllKit"), Change.end());
	EXPECT_NE(std::find(Change.begin(), Change.end(), Say("No kit (Epic's pieces)", "Sin kit (piezas de Epic)")), Change.end());
}

// Checks the menu's wording, its tooltips and icons, and then one entry that fails, to see that a
// failure still leads to a refresh.
TEST_F(CityPanelKit, TeachMenuListsItsSectionsAndEntriesAndAChoiceNotifiesAndRefreshes)
{
	UseKitFor("city");
	Open();
	const std::string TeachLabel = Say("Teach the kit", "Ense\u00f1ar al kit");
	const TSharedPtr<SWidget> Menu = OpenMenuOn(TeachLabel);
	ASSERT_TRUE(Menu.IsValid());
	// Headings and entries come in one list: the two headings "Show it yourself" and "Kit sample"
	// plus five entries make seven texts, while the block count further down expects just the five
	// entries.
	EXPECT_EQ(MenuTexts(Menu),
		std::vector<std::string>({Say("Show it yourself", "Ens\u00e9\u00f1ale t\u00fa"),
			Say("Learn from selection", "Aprender de la selecci\u00f3n"),
			Say("This level is an example", "Este nivel es ejemplo"),
			Say("Kit sample", "Muestra del kit"),
			Say("Build sample", "Armar muestra"),
			Say("Learn from sample", "Aprender de la muestra"),
			Say("Remove sample", "Quitar muestra")}));

	struct FEntry
	{
		const char* Icon;
		std::string ToolTip;
	};
	const std::vector<FEntry> Entries = {{"Icons.Check",
											 Say("Place a few pieces the way they go (a window with its balcony), select them, then this.",
												 "Coloca unas piezas como deben ir (una ventana con su balc\u00f3n), selecci\u00f3nalas y luego esto.")},
		{"Icons.Visible", Say("The open level is always read when the kit learns.", "El nivel abierto se lee siempre que el kit aprende.")},
		{"Icons.Plus",
			Say("A small building and sidewalk with the kit's rules, in front of the camera.",
				"Un edificio y una banqueta peque\u00f1os con las reglas del kit, frente a la c\u00e1mara.")},
		{"Icons.Refresh",
			Say("After fixing the sample by hand: the kit learns it as you left it.",
				"Despu\u00e9s de corregir la muestra a mano: el kit la aprende como la dejaste.")},
		{"Icons.Delete", Say("Removes the sample from the level (one undo step).", "Quita la muestra del nivel (un paso de deshacer).")}};
	const TArray<TSharedRef<SWidget>> Blocks = FindWidgetsByType(Menu.ToSharedRef(), TEXT("SMenuEntryBlock"));
	// Fatal, because the loop below uses the block's index to read Entries.
	ASSERT_EQ(Blocks.Num(), (int32)Entries.size());
	for (int32 Index = 0; Index < Blocks.Num(); ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(ToolTipUnder(Blocks[Index]), Entries[Index].ToolTip);
		// The icon is looked for by its name in the written tree of the entry, so it may sit at
		// any depth inside the block.
		EXPECT_NE(Utf8(DumpWidgetTree(Blocks[Index])).find(Entries[Index].Icon), std::string::npos) << Utf8(DumpWidgetTree(Blocks[Index]));
	}

	// Removing a sample the level does not have: the failure is shown and the step is read again.
	const TSharedPtr<SWidget> KitHeaderBefore = FindWidgetByText(StepBody(Root(), 0), F(TeachLabel));
	// Clicks in the menu opened at the start of the test. The button was looked up just before, so
	// that it can be compared with the one found after the refresh.
	ASSERT_TRUE(UE::StandIn::Slate::ClickText(Menu.ToSharedRef(), F(Say("Remove sample", "Quitar muestra"))));
	EXPECT_EQ(Notifications(), std::vector<std::string>({Say("There is no kit sample in this level.", "No hay muestra del kit en este nivel.") + " failed"}));
	// Settle ticks the panel 0.4 s in steps of 0.05 s, eight ticks, which gives the scheduled
	// refresh time to run.
	Settle();
	const TSharedPtr<SWidget> KitHeaderAfter = FindWidgetByText(StepBody(Root(), 0), F(TeachLabel));
	ASSERT_TRUE(KitHeaderAfter.IsValid());
	// Compares widget addresses. KitHeaderBefore still holds the old button, so its address cannot
	// be given to a new one and a different address means the step was built again.
	EXPECT_NE(KitHeaderAfter.Get(), KitHeaderBefore.Get()) << "the Kit step was not rebuilt";
}

// Leaves the step's widget tree on disk as a text to read or compare, and checks two texts in it
// so that a tree without the kit does not pass.
TEST_F(CityPanelKit, WritesTheKitStepTree)
{
	UseKitFor("city");
	Open();
	const FString Dump = DumpWidgetTree(StepBody(Root(), 0));
	// Each language has its own file name, so a Spanish run does not overwrite the English tree.
	const std::string Path = std::string(CORVANTIS_PANEL_DUMP_DIR) + (GSpanish ? "/city-panel-kit-tree.es.txt" : "/city-panel-kit-tree.en.txt");
	// Binary mode keeps the line ends as the dump has them on each platform. The unnamed stream is
	// closed at the end of this statement.
	std::ofstream(Path, std::ios::binary) << Utf8(Dump);
	EXPECT_NE(Utf8(Dump).find("AllKit"), std::string::npos);
	EXPECT_NE(Utf8(Dump).find(Say("Where each piece goes", "D\u00f3nde va cada pieza")), std::string::npos);
}

namespace
{
// The pill or card around the text: the nearest border above it.
TSharedPtr<SBorder> BorderAround(SWidget& Root, const TSharedRef<SWidget>& Body, const std::string& Text)
{
	// A text that is not found gives an empty path, so the loop does not run and the result is
	// null. The walk starts at the text itself and goes up. The type name is compared first
	// because StaticCastSharedRef does no check of its own.
	const TSharedPtr<SWidget> Found = FindWidgetByText(Body, F(Text));
	const TArray<TSharedRef<SWidget>> Path = Found ? FindPath(Ref(Root), *Found) : TArray<TSharedRef<SWidget>>();
	for (int32 Index = Path.Num() - 1; Index >= 0; --Index)
		if (Path[Index]->GetType() == FName(TEXT("SBorder")))
			return StaticCastSharedRef<SBorder>(Path[Index]);
	return nullptr;
}

// Its tone, and the tooltip it shows.
std::string ToneAround(SWidget& Root, const TSharedRef<SWidget>& Body, const std::string& Text)
{
	// Without a border the answer is "missing" and the text, so the failed comparison in the test
	// names what was not found.
	const TSharedPtr<SBorder> Border = BorderAround(Root, Body, Text);
	return Border ? ToneName(Border->GetBorderBackgroundColor()) : "missing " + Text;
}
std::string ToolTipAround(SWidget& Root, const TSharedRef<SWidget>& Body, const std::string& Text)
{
	const TSharedPtr<SBorder> Border = BorderAround(Root, Body, Text);
	return Border ? ToolTipUnder(Border.ToSharedRef()) : "missing " + Text;
}
} // namespace

// The kit's roles are all set by hand and no placement is given, so this is the card of a kit that
// is measured but has not learned anything.
TEST_F(CityPanelKit, ASavedKitShowsItsMeasuresPurposesAndPendingPlacement)
{
	// Pieces a half centimetre short of 3 m: the storey is written rounded half up.
	UseKit("Town",
		{{"SM_WallA", "facade_module:wall", "400, 100, 299.5"},
			{"SM_WallB", "facade_module:wall", "400, 100, 299.5"},
			{"SM_WinA", "facade_module:window", "400, 100, 299.5"},
			{"SM_WinB", "facade_module:window", "400, 100, 299.5"}},
		"city");
	Open();
	const TSharedRef<SWidget> Body = StepBody(Root(), 0);
	EXPECT_EQ(StepTitles(Root())[0], "Kit  \u00b7  Town");
	// 299.5 cm has to read 300; cutting off the fraction would show 299.
	EXPECT_NE(FindText(*Body, Say("Storey 300 cm", "Piso 300 cm")), nullptr) << Utf8(DumpWidgetTree(Body));
	EXPECT_EQ(ToneAround(Root(), Body, Say("City", "Ciudad")), "Accent");
	// Nothing learned yet: amber "Pending", a text without a count, and the first-time button.
	EXPECT_EQ(ToneAround(Root(), Body, Say("Pending", "Pendiente")), "Warn");
	EXPECT_NE(FindText(*Body,
				  Say("Not learned yet: the kit's levels and Blueprints can show where balconies, doors and lamps go.",
					  "A\u00fan no aprendido: los niveles y blueprints del kit pueden mostrar d\u00f3nde van balcones, puertas y postes.")),
		nullptr);
	EXPECT_NE(FindText(*Body, Say("Learn from the kit", "Aprender del kit")), nullptr);
	// Without a units warning the details stay closed.
	const TArray<TSharedRef<SWidget>> Areas = FindWidgetsByType(Body, TEXT("SExpandableArea"));
	// Fatal, because Last() needs at least one element. The details are the last expandable
	// section of the step.
	ASSERT_FALSE(Areas.IsEmpty());
	EXPECT_FALSE(StaticCastSharedRef<SExpandableArea>(Areas.Last())->IsExpanded());
}

// The set-up names a kit that has no saved profile, so the summary carries an error in place of a
// kit and the step has to show it in the card that asks for one.
TEST_F(CityPanelKit, AKitThatNoLongerLoadsShowsItsErrorInTheChoosingCard)
{
	SetSetup([](FCitySetup& Setup) { Setup.Kit = TEXT("Vanished"); });
	// The expected text is read from the same summary the panel uses, so the test does not fix the
	// loader's wording.
	const TSharedPtr<FJsonObject> Summary = BuildCitySummary(true);
	FString KitError;
	ASSERT_TRUE(Summary->TryGetStringField(TEXT("kit_error"), KitError));
	// An empty error would make the search below meaningless, so the test stops here first.
	ASSERT_FALSE(KitError.IsEmpty());
	Open();
	EXPECT_EQ(StepTitles(Root())[0], Say("Kit  \u00b7  not chosen", "Kit  \u00b7  sin elegir"));
	EXPECT_NE(FindText(*StepBody(Root(), 0), Utf8(KitError)), nullptr);
}

// Two pieces without a role start in the review. One is settled with Accept and the other from the
// menu, so the title goes from 2 to 1 and then disappears.
TEST_F(CityPanelKit, ReviewRowsApplyTheGuessOrTheChosenRoleAndRebuildTheStep)
{
	UseKit("Odd",
		{{"SM_WallA", "facade_module:wall"}, {"SM_WinA", "facade_module:window"}, {"SM_Blob", "", "37, 53, 11"}, {"SM_Thing", "", "91, 17, 203"}},
		"city");
	Open();
	const std::string ReviewTitle = Say("To review (", "Revisar (");
	const std::string Accept = Say("Accept", "Aceptar");
	EXPECT_NE(FindText(*StepBody(Root(), 0), ReviewTitle + "2)"), nullptr) << Utf8(DumpWidgetTree(StepBody(Root(), 0)));
	EXPECT_NE(FindText(*StepBody(Root(), 0), "thing"), nullptr);
	const TArray<TSharedRef<SWidget>> Accepts = FindWidgetsByText(StepBody(Root(), 0), F(Accept));
	// Fatal, because the first button is used by index.
	ASSERT_EQ(Accepts.Num(), 2);

	// Accepting a guess tells nothing on success; the step is read again a moment later.
	ASSERT_TRUE(ClickWidget(Ref(Root()), *Accepts[0]));
	EXPECT_TRUE(Notifications().empty());
	// Two ticks of 0.05 s are not enough for the refresh, so the old count of 2 is still shown.
	// The Settle below adds eight more ticks, after which it must be 1.
	Run(0.1);
	EXPECT_NE(FindText(*StepBody(Root(), 0), ReviewTitle + "2)"), nullptr);
	Settle();
	EXPECT_TRUE(Notifications().empty());
	EXPECT_NE(FindText(*StepBody(Root(), 0), ReviewTitle + "1)"), nullptr) << Utf8(DumpWidgetTree(StepBody(Root(), 0)));

	// Another role from the row's menu: the piece leaves the review and feeds the street props.
	const TSharedPtr<SWidget> Row = FindWidgetByText(StepBody(Root(), 0), F(Accept));
	ASSERT_TRUE(Row.IsValid());
	const TArray<TSharedRef<SWidget>> Path = FindPath(Ref(Root()), *Row);
	TSharedPtr<SWidget> Change;
	// Goes up from Accept to the nearest horizontal box that holds a Change button. A box without
	// one leaves Change null and the walk goes on. Searching the whole step could find the Change
	// button of the kit chooser instead.
	for (int32 Index = Path.Num() - 1; Index >= 0 && !Change; --Index)
		if (Path[Index]->GetType() == FName(TEXT("SHorizontalBox")))
			Change = FindWidgetByText(Path[Index], F(Say("Change", "Cambiar")));
	ASSERT_TRUE(Change.IsValid());
	const TSharedPtr<SWidget> Menu = OpenMenu(Ref(Root()), *Change);
	ASSERT_TRUE(Menu.IsValid());
	ASSERT_TRUE(UE::StandIn::Slate::ClickText(Menu.ToSharedRef(), F(Say("Street prop", "Mobiliario")))) << Utf8(DumpWidgetTree(Menu.ToSharedRef()));
	Settle();
	EXPECT_TRUE(Notifications().empty());
	EXPECT_EQ(FindText(*StepBody(Root(), 0), ReviewTitle + "1)"), nullptr);
	const std::vector<std::string> Tiles = StatTiles(*StepBody(Root(), 0));
	// The tile has to begin with "1 ", digit and space, so a count of 10 or 11 does not match. The
	// one street prop is the piece that was just given that role.
	EXPECT_NE(std::find_if(Tiles.begin(),
				  Tiles.end(),
				  [](const std::string& Tile) { return Tile.rfind("1 ", 0) == 0 && Tile.find(Say("Street props", "Mobiliario")) != std::string::npos; }),
		Tiles.end())
		<< Joined(
			   [&]
			   {
				   // Turns the tiles back into FString for Joined. This part runs just when the
				   // expectation fails.
				   TArray<FString> Out;
				   for (const std::string& T : Tiles)
					   Out.Add(F(T));
				   return Out;
			   }(),
			   "\n");
}

// The purpose in the set-up is a wish. When the kit does not offer it, the other steps follow the
// kit, and the draw buttons show which purpose is in effect.
TEST_F(CityPanelKit, ThePurposesRowAndThePurposeTheOtherStepsWorkWith)
{
	struct FCase
	{
		const char* Kit;
		std::initializer_list<FKitPiece> Pieces;
		std::string Badge;
		std::string Tone;
		// True when the badge must carry the reason for the purpose as its tooltip; false means
		// that the tooltip must be empty.
		bool bBadgeToolTip;
		std::string Heading;
		std::vector<std::string> Lines;
	};
	// The set-up asks for a station each time: a kit without purposes builds a city, a forest kit a forest.
	const FCase Cases[] = {
		{"Vague",
			{{"SM_Blob", "", "37, 53, 11"}, {"SM_Thing", "", "91, 17, 203"}},
			Say("not clear yet", "a\u00fan no est\u00e1 claro"),
			"Warn",
			false,
			Say("What the city gets from it", "Lo que toma para una ciudad"),
			{Say("Draw avenue", "Dibujar avenida"), Say("Draw street", "Dibujar calle")}},
		{"Woods",
			{{"SM_Oak", "tree", "300, 300, 900"}, {"SM_Pine", "tree", "250, 250, 1100"}, {"SM_Bush", "nature:bush", "120, 120, 90"}},
			Say("Forest", "Bosque"),
			"Accent",
			true,
			Say("What the forest gets from it", "Lo que toma para un bosque"),
			{Say("Draw trail", "Dibujar sendero"), Say("Draw stream", "Dibujar arroyo")}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Kit);
		UseKit(Case.Kit, Case.Pieces, "station");
		// The old panel goes before the new one is opened, so each case is read from scratch.
		Panel.Reset();
		Open();
		const TSharedRef<SWidget> Body = StepBody(Root(), 0);
		EXPECT_EQ(ToneAround(Root(), Body, Case.Badge), Case.Tone) << Utf8(DumpWidgetTree(Body));
		// Stays empty for a case without a tooltip, which makes the comparison below demand an
		// empty one. Otherwise the reason comes from the first purpose in the summary.
		std::string Why;
		const TSharedPtr<FJsonObject> Kit = KitPartOf(BuildCitySummary(true));
		const TArray<TSharedPtr<FJsonValue>>* Purposes = nullptr;
		if (Case.bBadgeToolTip && Kit && Kit->TryGetArrayField(TEXT("purposes"), Purposes) && !Purposes->IsEmpty())
			Why = Utf8((*Purposes)[0]->AsObject()->GetStringField(TEXT("why")));
		EXPECT_EQ(ToolTipAround(Root(), Body, Case.Badge), Why);
		EXPECT_NE(FindText(*Body, Case.Heading), nullptr);
		const std::vector<std::string> Draw = DrawButtons(Root());
		// Leaves out the first draw button and compares the rest, which depend on the purpose. The
		// min keeps the start inside an empty list, so having no buttons gives a failed comparison
		// and not an invalid iterator.
		EXPECT_EQ(std::vector<std::string>(Draw.begin() + std::min<size_t>(1, Draw.size()), Draw.end()), Case.Lines);
		// The set-up keeps what the user asked for; only what the builders work with follows the kit.
		EXPECT_EQ(Utf8(LoadCitySetup().Purpose), "station");
	}
}

// The card is chosen by the opening words of placement_status and takes its count from the first
// number in it. "learned 12 placement rules" gives Learned and 12, "5 rules proposed" gives
// Proposed and 5, and a status without a number counts as 0.
TEST_F(CityPanelKit, ThePlacementCardFollowsHowTheStatusBeginsAndItsFirstNumber)
{
	// Builds two host entries with the given numbers of empty sets. The status adds them up: 7 and
	// 5 give the 12 learned rules, 3 and 2 the 5 proposed ones.
	const auto Hosts = [](int32 SetsA, int32 SetsB)
	{
		json Out = json::array();
		for (int32 Sets : {SetsA, SetsB})
			Out.push_back({{"host", "SM_WinA"}, {"sets", json(std::vector<json>(Sets, json::object()))}});
		return Out;
	};
	const json LearnedFromMaps = {{"learned",
		{{"hosts", Hosts(7, 5)},
			{"sources",
				{{{"package", "/Game/Maps/Harbour"}, {"used", true}},
					{{"package", "/Game/Maps/Market"}, {"used", true}},
					{{"package", "/Game/Maps/Square"}, {"used", true}}}}}}};
	const json Proposed = {{"learned", {{"proposals", true}, {"hosts", Hosts(3, 2)}}}};
	auto Blueprint = [](const char* Path)
	{
		// The two component meshes are the wall and window that UseKit adds under /Game/Town
		// below, so the paths here have to follow that kit's name. The result is text because
		// KitExtraAssets is joined into the level's JSON.
		return json(
			{{"path", Path}, {"class", "Blueprint"}, {"components", {{{"mesh", "/Game/Town/SM_WallA.SM_WallA"}}, {{"mesh", "/Game/Town/SM_WinA.SM_WinA"}}}}})
			.dump();
	};
	struct FCase
	{
		const char* Name;
		// A null value means a kit without any placement, which is different from an empty object.
		json Placement;
		std::string ExtraAssets;
		// Null keeps the status the tools write; a text replaces it for a case the small kit does
		// not produce.
		const char* StatusInstead;
		const char* StatusBegins;
		std::string Badge;
		std::string Tone;
		std::string Text;
		std::string Button;
	};
	const std::string LearnFromKit = Say("Learn from the kit", "Aprender del kit");
	const std::string Pending = Say("Not learned yet: the kit's levels and Blueprints can show where balconies, doors and lamps go.",
		"A\u00fan no aprendido: los niveles y blueprints del kit pueden mostrar d\u00f3nde van balcones, puertas y postes.");
	const FCase Cases[] = {
		{"learned from three maps",
			LearnedFromMaps,
			"",
			nullptr,
			"learned 12 placement rules from Harbour, Market, Square.",
			Say("Learned", "Aprendido"),
			"Good",
			Say("Learned from the kit's own examples: 12 rules.", "Aprendido de los ejemplos del kit: 12 reglas."),
			Say("Learn again", "Volver a aprender")},
		{"rules proposed",
			Proposed,
			"",
			nullptr,
			"no example of the kit shows where pieces go: 5 rules proposed",
			Say("Proposed", "Propuesto"),
			"Warn",
			Say("The kit has no example: 5 rules proposed, check them on the sample.",
				"El kit no trae ejemplos: 5 reglas propuestas, rev\u00edsalas en la muestra."),
			LearnFromKit},
		{"default rules only",
			json(),
			"",
			"no example (default rules by kind only)",
			"no example (default rules by kind only)",
			Say("Proposed", "Propuesto"),
			"Warn",
			Say("The kit has no example: 0 rules proposed, check them on the sample.",
				"El kit no trae ejemplos: 0 reglas propuestas, rev\u00edsalas en la muestra."),
			LearnFromKit},
		{"two Blueprints to learn from",
			json(),
			Blueprint("/Game/BP/BP_Front") + "," + Blueprint("/Game/BP/BP_Corner"),
			nullptr,
			"not learned: 2 Blueprints and 0 maps",
			Say("Pending", "Pendiente"),
			"Warn",
			Pending,
			LearnFromKit},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The placement and the extra assets are set before UseKit, which reads them while it
		// writes the profile and loads the level.
		KitPlacement = Case.Placement.is_null() ? nullptr : ParseObject(Case.Placement);
		KitExtraAssets = Case.ExtraAssets;
		UseKit("Town", {{"SM_WallA", "facade_module:wall"}, {"SM_WallB", "facade_module:wall"}, {"SM_WinA", "facade_module:window"}}, "city");
		// Each round either installs its own status or puts the plain reader back. Without the
		// second branch the Blueprint case would still read the default-rules text of the case
		// before it.
		if (Case.StatusInstead)
		{
			const FString Status(Case.StatusInstead);
			EditKitPart([Status](FJsonObject& Kit) { Kit.SetStringField(TEXT("placement_status"), Status); });
		}
		else
			GetKitSectionServices().ReadKitSummary = SavedServices.ReadKitSummary;
		// Read through the service the panel uses, so a replaced status is seen here as well and
		// can be compared with the tooltip.
		const std::string Status = Utf8(KitPartOf(GetKitSectionServices().ReadKitSummary())->GetStringField(TEXT("placement_status")));
		// A search from position 0 that must match at 0, which means "begins with". The full text
		// is checked through the tooltip below.
		EXPECT_EQ(Status.rfind(Case.StatusBegins, 0), 0u) << Status;
		Panel.Reset();
		Open();
		const TSharedRef<SWidget> Body = StepBody(Root(), 0);
		EXPECT_EQ(ToneAround(Root(), Body, Case.Badge), Case.Tone) << Utf8(DumpWidgetTree(Body));
		EXPECT_EQ(ToolTipAround(Root(), Body, Case.Badge), Status);
		EXPECT_NE(FindText(*Body, Case.Text), nullptr) << Utf8(DumpWidgetTree(Body));
		EXPECT_NE(FindText(*Body, Case.Button), nullptr);
	}
}

TEST_F(CityPanelKit, TheReviewTitleCountsEveryFamilyAndTheBlockShowsTheFirstTwelve)
{
	// 13 is the first count above the twelve rows by one, and 15 uses all the names in the list.
	// The title has to give the full number both times.
	for (const int32 Families : {13, 15})
	{
		SCOPED_TRACE(Families);
		// The doubtful pieces go in beside the one the roles settle.
		KitExtraAssets.clear();
		// The pieces go in as extra assets, so UseKit writes no hand role for them and they stay
		// doubtful. The first has no comma before it, because UseKit puts one between its own
		// pieces and this text.
		for (int32 Index = 0; Index < Families; ++Index)
			KitExtraAssets +=
				(Index ? "," : "") + std::string(R"({"path": "/Game/Many/)") + UnclearPieceNames[Index] + R"(", "class": "StaticMesh", "size": [37, 53, 11]})";
		UseKit("Many", {{"SM_WallA", "facade_module:wall"}}, "city");
		Panel.Reset();
		Open();
		const TSharedRef<SWidget> Body = StepBody(Root(), 0);
		EXPECT_NE(FindText(*Body, Say("To review (", "Revisar (") + std::to_string(Families) + ")"), nullptr) << Utf8(DumpWidgetTree(Body));
		const TSharedPtr<FJsonObject> Kit = KitPartOf(BuildCitySummary(true));
		// The expected names are taken from the summary in its own order, so the test also checks
		// that the block keeps that order. They match the row names as they stand because these
		// families have no folder part.
		std::vector<std::string> Expected, Shown;
		for (int32 Index = 0; Index < 12; ++Index)
			if (const TSharedPtr<FJsonObject> Entry = ReviewEntryOf(Kit, Index))
				Expected.push_back(Utf8(Entry->GetStringField(TEXT("family"))));
		for (const TSharedRef<SWidget>& Row : ReviewRows())
			Shown.push_back(RowTexts(Row).empty() ? "" : RowTexts(Row)[0]);
		// The number is checked on its own, since two lists that are both too short could still be
		// equal.
		EXPECT_EQ(Shown.size(), 12u);
		EXPECT_EQ(Shown, Expected);
	}
}

// The name on the row is shortened for display, and a role must still be sent under the full
// family name. The first part uses an invented family to see the refusal, the second a real one to
// see the role stored.
TEST_F(CityPanelKit, AReviewRowIsNamedByTheFamilysLastPartAndSendsTheWholeFamily)
{
	// A family as the analysis of a kit with folders names it; this kit has no such family any more.
	UseBlobKit("Bench");
	EditFirstReviewEntry(
		[](FJsonObject& Entry)
		{
			Entry.SetStringField(TEXT("family"), TEXT("props/bench_a"));
			Entry.SetArrayField(TEXT("names"), {MakeShared<FJsonValueString>(TEXT("SM_Bench_A")), MakeShared<FJsonValueString>(TEXT("SM_Bench_A2"))});
			Entry.SetStringField(TEXT("why"), TEXT("a seat by name, but small"));
		});
	Open();
	// Taken after opening, so just what the click causes is counted.
	const int32 BroadcastsAtOpen = Broadcasts;
	TArray<TSharedRef<SWidget>> Rows = ReviewRows();
	ASSERT_EQ(Rows.Num(), 1);
	EXPECT_EQ(RowTexts(Rows[0]), std::vector<std::string>({"bench_a", "unknown", "37 x 53 x 11 cm", Say("Accept", "Aceptar"), Say("Change", "Cambiar")}));
	// The tooltip has three lines: the full family, its mesh names joined with commas, and the
	// reason for the guess.
	EXPECT_EQ(ToolTipUnder(Rows[0]), "props/bench_a\nSM_Bench_A, SM_Bench_A2\na seat by name, but small");
	ASSERT_TRUE(ChooseRowRole(Rows[0], Say("Street prop", "Mobiliario")));
	EXPECT_EQ(SentRoles, std::vector<std::string>({R"(Bench {"props/bench_a":"prop:street"})"}));
	// The kit on disk has the family blob and not the edited one, so the real SetKitRoles refuses
	// the name. The panel shows that reason and sends no broadcast.
	EXPECT_EQ(Notifications(), std::vector<std::string>({"not a mesh or a family of this kit (names and families from analyze_kit) failed"}));
	EXPECT_EQ(Broadcasts, BroadcastsAtOpen);

	// A family in a folder of a real kit: the role reaches every mesh of the family.
	SentRoles.clear();
	// Three things carry over from the first part and are put back: the recorded roles, the
	// notifications and the edited reader.
	FSlateNotificationManager::Get().StandInReset();
	GetKitSectionServices().ReadKitSummary = SavedServices.ReadKitSummary;
	// The folder is part of the piece's name. That works for a piece without a role; with one,
	// UseKit would build the key /Game/Yard/Misc/SM_Blob.Misc/SM_Blob, which is not the mesh's
	// object path.
	UseKit("Yard", {{"SM_WallA", "facade_module:wall"}, {"SM_WinA", "facade_module:window"}, {"Misc/SM_Blob", "", "37, 53, 11"}}, "city");
	Panel.Reset();
	Open();
	const int32 BroadcastsBefore = Broadcasts;
	const std::string Family = Utf8(ReviewEntryOf(KitPartOf(BuildCitySummary(true)), 0)->GetStringField(TEXT("family")));
	// Without a slash in the family, the shortened name would equal the full one and the checks
	// below would prove nothing.
	ASSERT_NE(Family.find('/'), std::string::npos) << Family;
	Rows = ReviewRows();
	ASSERT_EQ(Rows.Num(), 1);
	EXPECT_EQ(RowTexts(Rows[0])[0], Family.substr(Family.rfind('/') + 1));
	EXPECT_EQ(ToolTipUnder(Rows[0]).substr(0, ToolTipUnder(Rows[0]).find('\n')), Family);
	ASSERT_TRUE(ChooseRowRole(Rows[0], Say("Street prop", "Mobiliario")));
	EXPECT_EQ(SentRoles, std::vector<std::string>({"Yard {\"" + Family + "\":\"prop:street\"}"}));
	EXPECT_TRUE(Notifications().empty());
	EXPECT_EQ(Broadcasts, BroadcastsBefore + 1);
	// A key that is not in the map gives an empty string, so a role that was not stored fails this
	// comparison.
	EXPECT_EQ(HandRolesOf("Yard")["/Game/Yard/Misc/SM_Blob.SM_Blob"], "prop:street");
	Settle();
	EXPECT_TRUE(ReviewRows().IsEmpty());
}

// Accept and the menu are two ways to the same call. The same kit is settled once each way, and
// the sent text and the stored roles must be equal.
TEST_F(CityPanelKit, AcceptingAGuessSendsWhatChoosingItFromTheMenuSends)
{
	// Installed once for both rounds, since saving a kit does not touch the services.
	EditFirstReviewEntry([](FJsonObject& Entry) { Entry.SetStringField(TEXT("guess"), TEXT("facade:window")); });
	std::vector<std::map<std::string, std::string>> Roles;
	for (const bool bAccept : {true, false})
	{
		SCOPED_TRACE(bAccept ? "Accept" : "menu");
		// Saves the kit again without a role for the blob. In the second round the role stored by
		// the first would otherwise have taken the row out of the review.
		UseBlobKit("Glaze");
		Panel.Reset();
		Open();
		SentRoles.clear();
		const int32 BroadcastsBefore = Broadcasts;
		const TArray<TSharedRef<SWidget>> Rows = ReviewRows();
		ASSERT_EQ(Rows.Num(), 1);
		EXPECT_EQ(RowTexts(Rows[0])[1], "facade:window");
		if (bAccept)
			ASSERT_TRUE(ClickWidget(Ref(Root()), *FindWidgetByText(Rows[0], F(Say("Accept", "Aceptar")))));
		else
			ASSERT_TRUE(ChooseRowRole(Rows[0], Say("Facade window", "Ventana de fachada")));
		EXPECT_EQ(SentRoles, std::vector<std::string>({R"(Glaze {"blob":"facade:window"})"}));
		EXPECT_TRUE(Notifications().empty());
		EXPECT_EQ(Broadcasts, BroadcastsBefore + 1);
		Roles.push_back(HandRolesOf("Glaze"));
	}
	EXPECT_EQ(Roles[0], Roles[1]);
	// The wall and the window from the kit and the blob that was just settled.
	EXPECT_EQ(Roles[0].size(), 3u);
}

// The panel does not stop an empty role itself: it sends it, the kit refuses it, and the refusal
// is shown.
TEST_F(CityPanelKit, AnEmptyGuessIsRefusedOnScreenAndTellsNoPanel)
{
	UseBlobKit("Blank");
	EditFirstReviewEntry([](FJsonObject& Entry) { Entry.SetStringField(TEXT("guess"), TEXT("")); });
	Open();
	const int32 BroadcastsAtOpen = Broadcasts;
	const TArray<TSharedRef<SWidget>> Rows = ReviewRows();
	ASSERT_EQ(Rows.Num(), 1);
	// The badge is there, empty.
	EXPECT_EQ(RowTexts(Rows[0]), std::vector<std::string>({"blob", "37 x 53 x 11 cm", Say("Accept", "Aceptar"), Say("Change", "Cambiar")}));
	const TSharedPtr<SWidget> Accept = FindWidgetByText(Rows[0], F(Say("Accept", "Aceptar")));
	ASSERT_TRUE(ClickWidget(Ref(Root()), *Accept));
	EXPECT_EQ(SentRoles, std::vector<std::string>({R"(Blank {"blob":""})"}));

	// The kit's own answer to that role, as the assistant's tool would get it.
	const TSharedPtr<FJsonObject> Empty = MakeShared<FJsonObject>();
	Empty->SetStringField(TEXT("blob"), TEXT(""));
	FKit Kit;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	FString Error;
	// Called directly and not through the service, so SentRoles is left as it was. Like the click,
	// the call is refused and stores nothing; it is made just to get the expected wording.
	SetKitRoles(TEXT("Blank"), Empty, false, Kit, Rejected, Error);
	ASSERT_EQ(Rejected.Num(), 1);
	EXPECT_EQ(Notifications(), std::vector<std::string>({Utf8(Rejected[0]->AsObject()->GetStringField(TEXT("why"))) + " failed"}));
	EXPECT_EQ(Broadcasts, BroadcastsAtOpen);
	// Nothing asks for a refresh: the row stays as it was.
	Settle();
	// The same widget address as before the wait: the step was not rebuilt. Accept still holds the
	// widget, so the address cannot belong to a new one.
	EXPECT_EQ(FindWidgetByText(StepBody(Root(), 0), F(Say("Accept", "Aceptar"))).Get(), Accept.Get());
	EXPECT_TRUE(HandRolesOf("Blank").count("/Game/Blank/SM_Blob.SM_Blob") == 0);
}

// The text shown is the rejection's own reason, or else the call's error, or else a general
// sentence with the family's name. These cases take the first away, then the error too, so that no
// refusal is silent.
TEST_F(CityPanelKit, ARefusedRoleAlwaysSaysWhy)
{
	struct FCase
	{
		const char* Name;
		TArray<TSharedPtr<FJsonValue>> Rejected;
		const TCHAR* Error;
		std::string Shown;
	};
	// A rejection that names its mesh but has no "why", which sends the panel on to the call's
	// error.
	const TSharedPtr<FJsonObject> WithoutWhy = MakeShared<FJsonObject>();
	WithoutWhy->SetStringField(TEXT("mesh"), TEXT("blob"));
	const std::string Fallback = Say("Could not set the role of blob.", "No se pudo asignar el rol de blob.");
	const FCase Cases[] = {
		{"a rejection that is not an object", {MakeShared<FJsonValueNumber>(5)}, TEXT(""), Fallback},
		{"a rejection without its why, beside the call's error", {MakeShared<FJsonValueObject>(WithoutWhy)}, TEXT("profile is busy"), "profile is busy"},
		{"a failed call without an error", {}, TEXT(""), Fallback},
	};
	UseBlobKit("Terse");
	Open();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Takes the place of the recording hook, so SentRoles stays empty in this test. Case can
		// be held by reference because the click that calls the hook happens in the same round.
		GetKitSectionServices().SetRoles =
			[&Case](const FString&, const TSharedPtr<FJsonObject>&, bool, FKit&, TArray<TSharedPtr<FJsonValue>>& OutRejected, FString& OutError)
		{
			OutRejected = Case.Rejected;
			OutError = Case.Error;
			// A call with rejections reports success and the one without any reports failure, so
			// both ways a role can be refused are covered.
			return !Case.Rejected.IsEmpty();
		};
		FSlateNotificationManager::Get().StandInReset();
		const int32 BroadcastsBefore = Broadcasts;
		// One panel serves all the cases, because a refusal asks for no refresh and the row stays
		// where it is.
		const TArray<TSharedRef<SWidget>> Rows = ReviewRows();
		ASSERT_EQ(Rows.Num(), 1);
		ASSERT_TRUE(ClickWidget(Ref(Root()), *FindWidgetByText(Rows[0], F(Say("Accept", "Aceptar")))));
		EXPECT_EQ(Notifications(), std::vector<std::string>({Case.Shown + " failed"}));
		EXPECT_EQ(Broadcasts, BroadcastsBefore);
	}
}

// When the set-up cannot be written, the panel must keep showing the old kit and say which file
// failed.
TEST_F(CityPanelKit, GoingBackToNoKitThatCannotBeSavedSaysSo)
{
	UseKitFor("city");
	Open();
	const FCitySetup Before = LoadCitySetup();
	ASSERT_FALSE(Before.Kit.IsEmpty());
	FSlateNotificationManager::Get().StandInReset();
	const TSharedPtr<SWidget> Menu = OpenMenuOn(Say("Change", "Cambiar"));
	ASSERT_TRUE(Menu.IsValid());
	// Turned on just for the click, so that saving the kit above and reading the set-up below work
	// normally.
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::FailsUntouched);
	// The result is kept and checked after the fault is turned off. An assertion here would leave
	// the test at once and keep the fault on for the tests that follow.
	const bool bClicked = UE::StandIn::Slate::ClickText(Menu.ToSharedRef(), F(Say("No kit (Epic's pieces)", "Sin kit (piezas de Epic)")));
	UE::StandIn::SetFileMoveFault(UE::StandIn::EFileMoveFault::None);
	ASSERT_TRUE(bClicked) << Utf8(DumpWidgetTree(Menu.ToSharedRef()));
	EXPECT_EQ(Notifications(),
		std::vector<std::string>({Say("Could not save Norwenthal/CitySetup.json.", "No se pudo guardar Norwenthal/CitySetup.json.") + " failed"}));
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), Utf8(Before.Kit));
	Settle();
	EXPECT_EQ(StepTitles(Root())[0], "Kit  \u00b7  " + Utf8(Before.Kit));
}

// The row shows a real thumbnail when the entry's first mesh is known by its full object path, and
// the class icon otherwise.
TEST_F(CityPanelKit, AReviewRowShowsItsMeshOrTheStaticMeshIcon)
{
	struct FCase
	{
		const char* Name;
		// Null leaves the entry as the analysis wrote it, while an empty text replaces the mesh
		// with nothing.
		const TCHAR* FirstMesh;
		bool bThumbnail;
	};
	const FCase Cases[] = {
		{"the kit's mesh", nullptr, true},
		{"a mesh the registry does not know", TEXT("/Game/Gone/SM_Gone.SM_Gone"), false},
		{"no mesh", TEXT(""), false},
		{"a bare name, not an object path", TEXT("SM_Blob"), false},
	};
	UseBlobKit("Looks");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Drops the edit of the round before; a new one is installed just below when the case has
		// a mesh of its own.
		GetKitSectionServices().ReadKitSummary = SavedServices.ReadKitSummary;
		if (Case.FirstMesh)
		{
			const FString FirstMesh(Case.FirstMesh);
			EditFirstReviewEntry([FirstMesh](FJsonObject& Entry) { Entry.SetStringField(TEXT("first_mesh"), FirstMesh); });
		}
		// The old panel goes before the count is taken. Its thumbnail would otherwise be in
		// LiveBefore and the difference at the end would come out one too low.
		Panel.Reset();
		const int32 LiveBefore = UE::StandIn::GetLiveAssetThumbnails().Num();
		Open();
		const TArray<TSharedRef<SWidget>> Rows = ReviewRows();
		ASSERT_EQ(Rows.Num(), 1);
		const TSharedPtr<SWidget> Picture = RowPicture(Rows[0]);
		ASSERT_TRUE(Picture.IsValid());
		const FAssetThumbnail* Thumbnail = UE::StandIn::GetThumbnailOfWidget(*Picture);
		EXPECT_EQ(Thumbnail != nullptr, Case.bThumbnail) << Utf8(DumpWidgetTree(Rows[0]));
		if (Thumbnail)
		{
			EXPECT_EQ(Utf8(Thumbnail->GetAssetData().GetObjectPathString()), "/Game/Looks/SM_Blob.SM_Blob");
			// The same 48 units as the box that RowPicture looks for.
			EXPECT_EQ(Thumbnail->GetSize(), FIntPoint(48, 48));
		}
		else
		{
			EXPECT_NE(Utf8(DumpWidgetTree(Picture.ToSharedRef())).find("ClassIcon.StaticMesh"), std::string::npos)
				<< Utf8(DumpWidgetTree(Picture.ToSharedRef()));
		}
		// The panel keeps the row's thumbnail alive, and only that one.
		EXPECT_EQ(UE::StandIn::GetLiveAssetThumbnails().Num(), LiveBefore + (Case.bThumbnail ? 1 : 0));
	}
}

// First the kit is made from the folder selected in the Content Browser, then a broken one is
// picked from the menu, which must leave the first in place.
TEST_F(CityPanelKit, TheKitComesFromTheBrowsersFolderAndASavedKitThatNoLongerLoadsChangesNothing)
{
	Load("",
		R"({"path": "/Game/Kits/Town/SM_Wall_01", "class": "StaticMesh", "size": [400, 20, 300]},)"
		R"({"path": "/Game/Kits/Town/SM_Window_01", "class": "StaticMesh", "size": [400, 20, 300]})");
	// The browser gives its folders as virtual paths that begin with /All. The saved set-up must
	// hold /Game/Kits/Town, so the prefix has to be taken off on the way.
	UE::StandIn::SetContentBrowserSelection({TEXT("/All/Game/Kits/Town")}, {});
	Open();
	ASSERT_TRUE(ClickText(*StepBody(Root(), 0), Say("Use selected folder", "Usar carpeta seleccionada")));
	EXPECT_EQ(Notifications(), std::vector<std::string>({Say("Kit ready: /Game/Kits/Town", "Kit listo: /Game/Kits/Town") + " ok"}));
	const FCitySetup Chosen = LoadCitySetup();
	ASSERT_FALSE(Chosen.Kit.IsEmpty());
	// Fatal, because the next line reads the first folder.
	ASSERT_EQ(Chosen.KitFolders.Num(), 1);
	EXPECT_EQ(Utf8(Chosen.KitFolders[0]), "/Game/Kits/Town");
	Settle();
	EXPECT_EQ(StepTitles(Root())[0], "Kit  \u00b7  " + Utf8(Chosen.Kit));

	// A saved kit whose folder lost its meshes: the loader's text, and the set-up stays.
	FKit Gone;
	// The profile is saved with a folder in which the level has no assets. It is still listed
	// among the saved kits, but it cannot be loaded.
	Gone.Name = TEXT("Gone");
	Gone.Folders.Add(TEXT("/Game/Gone"));
	ASSERT_TRUE(SaveKitProfile(Gone));
	FKit Probe;
	FString LoadError;
	// Makes sure the kit really fails to load, and keeps the loader's text to compare with the
	// notification.
	ASSERT_FALSE(LoadKit(TEXT("Gone"), Probe, LoadError));
	FSlateNotificationManager::Get().StandInReset();
	const int32 BroadcastsBefore = Broadcasts;
	const TSharedPtr<SWidget> Menu = OpenMenuOn(Say("Change", "Cambiar"));
	ASSERT_TRUE(Menu.IsValid());
	ASSERT_TRUE(UE::StandIn::Slate::ClickText(Menu.ToSharedRef(), TEXT("Gone"))) << Utf8(DumpWidgetTree(Menu.ToSharedRef()));
	EXPECT_EQ(Notifications(), std::vector<std::string>({Utf8(LoadError) + " failed"}));
	EXPECT_EQ(Broadcasts, BroadcastsBefore);
	// The name and the folders are both checked, since a half-made change could replace just one
	// of them.
	EXPECT_EQ(Utf8(LoadCitySetup().Kit), Utf8(Chosen.Kit));
	EXPECT_EQ(LoadCitySetup().KitFolders, Chosen.KitFolders);
	Settle();
	EXPECT_EQ(StepTitles(Root())[0], "Kit  \u00b7  " + Utf8(Chosen.Kit));
}

// The rows have to cope one by one with a field that is not there: those with nothing to show are
// left out, and the title, the badge and the placement card stay.
TEST_F(CityPanelKit, AKitPartWithoutItsAnalysisShowsTheRowsThatNeedNone)
{
	UseBlobKit("Bare");
	EditKitPart(
		[](FJsonObject& Kit)
		{
			// The fields are removed at each read of the summary, so a refresh of the panel does
			// not bring them back.
			for (const TCHAR* Field : {TEXT("analysis"), TEXT("purposes"), TEXT("layers"), TEXT("review"), TEXT("units_warning")})
				Kit.RemoveField(Field);
		});
	Open();
	const TSharedRef<SWidget> Body = StepBody(Root(), 0);
	EXPECT_EQ(StepTitles(Root())[0], "Kit  \u00b7  Bare");
	// Searched by the part before the number, so any value would be found, not just one measure.
	EXPECT_EQ(FindWidgetContainingText(Body, F(Say("Storey ", "Piso "))), nullptr);
	EXPECT_EQ(FindWidgetContainingText(Body, F(Say("Module ", "M\u00f3dulo "))), nullptr);
	EXPECT_EQ(ToneAround(Root(), Body, Say("not clear yet", "a\u00fan no est\u00e1 claro")), "Warn");
	EXPECT_EQ(FindWidgetContainingText(Body, F(Say("gets from it", "Lo que toma para"))), nullptr);
	EXPECT_NE(FindText(*Body, Say("Where each piece goes", "D\u00f3nde va cada pieza")), nullptr);
	EXPECT_TRUE(ReviewRows().IsEmpty());
	EXPECT_EQ(FindWidgetContainingText(Body, F(Say("To review (", "Revisar ("))), nullptr);
	// Details is the only section left, closed and empty.
	const TArray<TSharedRef<SWidget>> Areas = FindWidgetsByType(Body, TEXT("SExpandableArea"));
	ASSERT_EQ(Areas.Num(), 1);
	EXPECT_FALSE(StaticCastSharedRef<SExpandableArea>(Areas[0])->IsExpanded());
	// Opened by hand, because a closed section would not show its content. The title is then the
	// one text left, which proves that it is empty.
	StaticCastSharedRef<SExpandableArea>(Areas[0])->SetExpanded(true);
	EXPECT_EQ(MenuTexts(Areas[0]), std::vector<std::string>({Say("Details", "Detalles")}));
}

// A units warning is worth seeing at once, so the details start open, unlike in a kit without one.
TEST_F(CityPanelKit, AUnitsWarningOpensTheDetailsBelowTheSummary)
{
	UseBlobKit("Metres");
	EditKitPart([](FJsonObject& Kit) { Kit.SetStringField(TEXT("units_warning"), TEXT("the pieces look authored in metres")); });
	Open();
	const TSharedRef<SWidget> Body = StepBody(Root(), 0);
	const TArray<TSharedRef<SWidget>> Areas = FindWidgetsByType(Body, TEXT("SExpandableArea"));
	ASSERT_FALSE(Areas.IsEmpty());
	EXPECT_TRUE(StaticCastSharedRef<SExpandableArea>(Areas.Last())->IsExpanded());
	const std::vector<std::string> Details = MenuTexts(Areas.Last());
	// The title, at least one line of details and the warning. With fewer, the warning would not
	// stand below anything.
	ASSERT_GE(Details.size(), 3u);
	EXPECT_EQ(Details.front(), Say("Details", "Detalles"));
	EXPECT_EQ(Details.back(), "the pieces look authored in metres");
	const TSharedPtr<SWidget> Warning = FindWidgetByText(Areas.Last(), TEXT("the pieces look authored in metres"));
	ASSERT_TRUE(Warning.IsValid());
	// Both colours go through ColourName, so the check compares names and a failure is readable.
	EXPECT_EQ(ColourName(StaticCastSharedRef<STextBlock>(Warning.ToSharedRef())->StandInGetColorAndOpacity()), ColourName(FStyleColors::Warning));
}

// The warning the analysis writes, not one put in its place: in a Spanish editor the panel shows its
// Spanish form, while the tool's answer stays the assistant's English.
TEST_F(CityPanelKit, AKitOfWholeBuildingsUnderTwoMetresIsWarnedInThePanelsLanguage)
{
	// The heights are 90, 80 and 200 cm. The middle one in order of size is 90, where an average
	// would give about 123, and 300 / 90 = 3.33 is written as 3.3.
	UseKit("Harbour",
		{{"SM_Bldg_House_A_01", "building", "100, 80, 90"},
			{"SM_Bldg_Shop_A_01", "building", "120, 100, 80"},
			{"SM_Bldg_Flat_A_01", "building", "140, 120, 200"}});
	Open();
	const std::string Warning = Say(
		"The buildings are 90 cm tall (the middle one): too low for a storey, the kit looks modelled in larger units than centimetres. Import it at a "
		"uniform scale of at least 3.3 (a 300 cm storey for the middle building), more for taller buildings; the city would be tiny otherwise.",
		"Los edificios miden 90 cm de alto (el del medio): demasiado bajos para un piso, el kit parece modelado en unidades mayores que el cent\u00edmetro. "
		"Imp\u00f3rtalo con una escala uniforme de al menos 3.3 (un piso de 300 cm para el edificio del medio), m\u00e1s para edificios m\u00e1s altos; si "
		"no, la ciudad quedar\u00eda diminuta.");
	const TArray<TSharedRef<SWidget>> Areas = FindWidgetsByType(StepBody(Root(), 0), TEXT("SExpandableArea"));
	ASSERT_FALSE(Areas.IsEmpty());
	EXPECT_TRUE(StaticCastSharedRef<SExpandableArea>(Areas.Last())->IsExpanded());
	EXPECT_EQ(MenuTexts(Areas.Last()).back(), Warning);

	// The same analysis through the assistant's tool. The expected text does not go through Say,
	// so it must be English in a Spanish run too.
	const TSharedPtr<FJsonObject> Answer = GetBuiltInTools().Run(TEXT("get_city_setup"), MakeShared<FJsonObject>()).ToJson();
	const TSharedPtr<FJsonObject> Kit = KitPartOf(Answer);
	ASSERT_TRUE(Kit.IsValid());
	EXPECT_EQ(Utf8(Kit->GetStringField(TEXT("units_warning"))).rfind("The buildings are 90 cm tall (the middle one)", 0), 0u);
}

// An empty kit name and one that cannot be loaded lead to the same result: the station in the
// set-up is not followed, and the other steps offer the avenue and street of a city.
TEST_F(CityPanelKit, WithoutALoadedKitTheOtherStepsWorkWithACity)
{
	for (const char* Kit : {"", "Vanished"})
	{
		SCOPED_TRACE(Kit);
		// Both fields are written in each round, since SetSetup starts from the set-up as it was
		// saved before.
		SetSetup(
			[Kit](FCitySetup& Setup)
			{
				Setup.Kit = FString(Kit);
				Setup.Purpose = TEXT("station");
			});
		Panel.Reset();
		Open();
		const std::vector<std::string> Draw = DrawButtons(Root());
		EXPECT_EQ(std::vector<std::string>(Draw.begin() + std::min<size_t>(1, Draw.size()), Draw.end()),
			std::vector<std::string>({Say("Draw avenue", "Dibujar avenida"), Say("Draw street", "Dibujar calle")}));
	}
}
