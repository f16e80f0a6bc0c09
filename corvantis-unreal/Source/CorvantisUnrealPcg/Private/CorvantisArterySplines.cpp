#include "CorvantisArterySplines.h"

#include "CorvantisGraphLinks.h"
#include "City/CorvantisGraphNames.h"
#include "City/CorvantisRoadSplines.h"
#include "FileHelpers.h"
#include "PCGGraph.h"
#include "PCGNode.h"
#include "PCGPin.h"
#include "PCGSubgraph.h"

namespace
{
// Left of the node a spline node replaces, and one row down per further avenue tag.
constexpr int32 SplineNodeOffsetX = 400;
constexpr int32 SplineNodeRowY = 200;

bool PathHolds(const UPCGNode* Node, const TCHAR* Part)
{
	return GetSubgraphPath(Node).Contains(Part, ESearchCase::IgnoreCase);
}

bool IsArteryNode(const UPCGNode* Node)
{
	return NameHoldsWord(GetNodeTitleText(Node), {TEXT("artery"), TEXT("arteries")}) &&
		(PathHolds(Node, TEXT("/Create/Create_Spline_line")) || PathHolds(Node, TEXT("/Transform/")));
}

// The node's links that end outside the chain.
TArray<FPcgOutputLink> CollectLinksLeaving(const UPCGNode* Node, const TArray<UPCGNode*>& Chain)
{
	TArray<FPcgOutputLink> Leaving;
	for (const FPcgOutputLink& Link : CollectOutputLinks(Node))
	{
		if (!Chain.Contains(Link.ToNode))
		{
			Leaving.Add(Link);
		}
	}
	return Leaving;
}

FString DescribePin(const UPCGNode* Node, const FName& Pin)
{
	return FString::Printf(TEXT("%s.%s"), *GetNodeTitleText(Node), *Pin.ToString());
}

// Links From's first output to the pin and names the pin in Feeds (each once).
void FeedPin(UPCGGraph& Graph, UPCGNode* From, UPCGNode* To, const FName& Pin, TArray<FString>& Feeds)
{
	if (Graph.AddLabeledEdge(From, GetFirstOutputPinLabel(From), To, Pin))
	{
		Feeds.AddUnique(DescribePin(To, Pin));
	}
}

// The street node feeds the secondary inputs of the block subdivision and, beside their present
// input, the collector road grammars.
TArray<FString> FeedStreets(UPCGGraph& Graph, UPCGNode* Street)
{
	TArray<FString> Feeds;
	const TArray<UPCGNode*> Nodes = CopyGraphNodes(Graph);
	for (UPCGNode* Node : Nodes)
	{
		if (Node == Street || !Node)
		{
			continue;
		}
		if (PathHolds(Node, TEXT("Subdivide_Areas_withSpline")))
		{
			for (const UPCGPin* Pin : Node->GetInputPins())
			{
				if (Pin && Pin->Properties.Label.ToString().Contains(TEXT("Secondary"), ESearchCase::IgnoreCase))
				{
					FeedPin(Graph, Street, Node, Pin->Properties.Label, Feeds);
				}
			}
		}
		else if (PathHolds(Node, TEXT("Assign_ShapeGrammarDefinition")) && NameHoldsWord(GetNodeTitleText(Node), {TEXT("collector")}))
		{
			UPCGNode* Up = nullptr;
			FName UpPin;
			FName InPin;
			if (FindFirstUpstreamLink(Node, Up, UpPin, InPin))
			{
				FeedPin(Graph, Street, Node, InPin, Feeds);
			}
		}
	}
	return Feeds;
}

// The city's outline: the only spline shape node, or among several the first titled as the city's.
UPCGNode* FindCityShapeNode(const UPCGGraph& Graph)
{
	TArray<UPCGNode*> Shapes;
	for (UPCGNode* Node : Graph.GetNodes())
	{
		if (PathHolds(Node, TEXT("/Create/Create_Spline_Shape")))
		{
			Shapes.Add(Node);
		}
	}
	if (Shapes.Num() == 1)
	{
		return Shapes[0];
	}
	for (UPCGNode* Shape : Shapes)
	{
		if (NameHoldsWord(GetNodeTitleText(Shape), {TEXT("city"), TEXT("boundary"), TEXT("boundaries"), TEXT("contour")}))
		{
			return Shape;
		}
	}
	return nullptr;
}

// Moves every link of the shape node onto a new area spline node. Null when there is no shape to
// replace or the node cannot be made; the shape keeps its links then.
TSharedPtr<FJsonObject> ReplaceCityShape(UPCGGraph& Graph, const FName& AreaTag)
{
	UPCGNode* Shape = FindCityShapeNode(Graph);
	UPCGNode* Area = Shape ? AddSplineInputNode(&Graph, AreaTag, Shape->PositionX - SplineNodeOffsetX, Shape->PositionY) : nullptr;
	if (!Area)
	{
		return nullptr;
	}
	TArray<FString> Feeds;
	for (const FPcgOutputLink& Link : CollectOutputLinks(Shape))
	{
		Graph.RemoveEdge(Shape, Link.OutPin, Link.ToNode, Link.ToPin);
		FeedPin(Graph, Area, Link.ToNode, Link.ToPin, Feeds);
	}
	TSharedPtr<FJsonObject> Replaced = MakeShared<FJsonObject>();
	Replaced->SetStringField(TEXT("node"), GetNodeTitleText(Area));
	Replaced->SetStringField(TEXT("replaced"), GetNodeTitleText(Shape));
	Replaced->SetArrayField(TEXT("feeds"), StringsToJsonArray(Feeds));
	return Replaced;
}
} // namespace

FString GetSubgraphPath(const UPCGNode* Node)
{
	const UPCGBaseSubgraphSettings* Settings = Node ? Cast<UPCGBaseSubgraphSettings>(Node->GetSettings()) : nullptr;
	const UPCGGraph* Subgraph = Settings ? Settings->GetSubgraph() : nullptr;
	return Subgraph ? Subgraph->GetPathName() : FString();
}

FString GetNodeTitleText(const UPCGNode* Node)
{
	return Node && !Node->NodeTitle.IsNone() ? Node->NodeTitle.ToString() : FString();
}

TArray<TSharedPtr<FJsonValue>> StringsToJsonArray(const TArray<FString>& Strings)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const FString& Text : Strings)
	{
		Values.Add(MakeShared<FJsonValueString>(Text));
	}
	return Values;
}

bool ReplaceArteriesWithSplines(UPCGGraph* Graph, const FRoadSplineTags& Tags, FJsonObject& Report, FString& OutMessage)
{
	if (!Graph)
	{
		OutMessage = TEXT("No city graph.");
		return false;
	}
	TArray<UPCGNode*> Chain;
	for (UPCGNode* Node : Graph->GetNodes())
	{
		if (IsArteryNode(Node))
		{
			Chain.Add(Node);
		}
	}
	TArray<UPCGNode*> Exits;
	for (UPCGNode* Node : Chain)
	{
		if (CollectLinksLeaving(Node, Chain).Num() > 0)
		{
			Exits.Add(Node);
		}
	}
	if (Exits.Num() == 0)
	{
		OutMessage = TEXT("This city graph has no artery chain (nodes titled Artery making or reshaping a line) to replace with the splines.");
		return false;
	}

	// The replacement is made before anything is cut, so that a graph that cannot take it keeps its
	// own arteries instead of losing them.
	const int32 X = Exits[0]->PositionX - SplineNodeOffsetX;
	int32 Y = Exits[0]->PositionY;
	TArray<UPCGNode*> AvenueNodes;
	for (const FName& Tag : Tags.Avenues)
	{
		if (UPCGNode* Node = AddSplineInputNode(Graph, Tag, X, Y))
		{
			AvenueNodes.Add(Node);
		}
		Y += SplineNodeRowY;
	}
	if (AvenueNodes.Num() == 0)
	{
		OutMessage = TEXT("No spline input node could be made for the avenue tags; the arteries were left as they were.");
		return false;
	}

	Graph->Modify();
	const TArray<FPcgOutputLink> Consumers = CollectLinksLeaving(Exits[0], Chain);
	for (UPCGNode* Exit : Exits)
	{
		for (const FPcgOutputLink& Link : CollectLinksLeaving(Exit, Chain))
		{
			Graph->RemoveEdge(Exit, Link.OutPin, Link.ToNode, Link.ToPin);
		}
	}
	TArray<FString> Replaced;
	for (const UPCGNode* Node : Chain)
	{
		Replaced.Add(GetNodeTitleText(Node));
	}
	TArray<FString> AvenueTitles;
	TArray<FString> AvenueFeeds;
	for (UPCGNode* Node : AvenueNodes)
	{
		AvenueTitles.Add(GetNodeTitleText(Node));
		for (const FPcgOutputLink& Consumer : Consumers)
		{
			FeedPin(*Graph, Node, Consumer.ToNode, Consumer.ToPin, AvenueFeeds);
		}
	}

	Report.SetStringField(TEXT("source"), TEXT("splines"));
	Report.SetArrayField(TEXT("avenue_nodes"), StringsToJsonArray(AvenueTitles));
	Report.SetArrayField(TEXT("avenues_feed"), StringsToJsonArray(AvenueFeeds));
	Report.SetArrayField(TEXT("replaced"), StringsToJsonArray(Replaced));
	TArray<FString> Missing;
	if (!Tags.Streets.IsNone())
	{
		TSharedPtr<FJsonObject> Streets = MakeShared<FJsonObject>();
		UPCGNode* Street = AddSplineInputNode(Graph, Tags.Streets, X, Y);
		const TArray<FString> Feeds = Street ? FeedStreets(*Graph, Street) : TArray<FString>();
		if (Street)
		{
			Streets->SetStringField(TEXT("node"), GetNodeTitleText(Street));
		}
		Streets->SetArrayField(TEXT("feeds"), StringsToJsonArray(Feeds));
		if (Feeds.Num() == 0)
		{
			Missing.Add(TEXT("streets: no Subdivide_Areas_withSpline or collector road grammar node to feed"));
		}
		Report.SetObjectField(TEXT("streets"), Streets);
	}
	if (!Tags.Area.IsNone())
	{
		TSharedPtr<FJsonObject> Area = ReplaceCityShape(*Graph, Tags.Area);
		if (!Area.IsValid())
		{
			Missing.Add(TEXT("area: no city shape node (Create_Spline_Shape) to replace; the graph's own outline stays"));
			Area = MakeShared<FJsonObject>();
		}
		Report.SetObjectField(TEXT("area"), Area);
	}
	if (Missing.Num() > 0)
	{
		Report.SetArrayField(TEXT("missing"), StringsToJsonArray(Missing));
	}
	Report.SetStringField(TEXT("note"),
		TEXT("Roads follow the splines as drawn (end them at the city's edge). The graph still adds its smaller streets inside the blocks the splines "
			 "leave: fewer with larger DistrictSizeLimit / BlockWidth (set_pcg_params). Moving a tagged spline regenerates the city."));
	UEditorLoadingAndSavingUtils::SavePackages({Graph->GetPackage()}, false);
	return true;
}
