#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

class UWorld;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// The failure codes tools answer, short and snake_case; the assistant reads them.
namespace CorvantisToolCode
{
inline const TCHAR* const NoEditor = TEXT("no_editor");
inline const TCHAR* const UnknownTool = TEXT("unknown_tool");
inline const TCHAR* const Unavailable = TEXT("unavailable");
inline const TCHAR* const Empty = TEXT("empty");
inline const TCHAR* const Timeout = TEXT("timeout");
inline const TCHAR* const Forbidden = TEXT("forbidden");
inline const TCHAR* const BadRequest = TEXT("bad_request");
inline const TCHAR* const NotFound = TEXT("not_found");
inline const TCHAR* const NoGraph = TEXT("no_graph");
inline const TCHAR* const TooMany = TEXT("too_many");
inline const TCHAR* const Scanning = TEXT("scanning");
inline const TCHAR* const AmbiguousPath = TEXT("ambiguous_path");
inline const TCHAR* const SpawnFailed = TEXT("spawn_failed");
inline const TCHAR* const DuplicateFailed = TEXT("duplicate_failed");
inline const TCHAR* const DeleteFailed = TEXT("delete_failed");
inline const TCHAR* const BadArgs = TEXT("bad_args");
inline const TCHAR* const BadHeightmap = TEXT("bad_heightmap");
inline const TCHAR* const TooLarge = TEXT("too_large");
inline const TCHAR* const NoLandscape = TEXT("no_landscape");
inline const TCHAR* const Ambiguous = TEXT("ambiguous");
inline const TCHAR* const Unsupported = TEXT("unsupported");
inline const TCHAR* const Failed = TEXT("failed");
inline const TCHAR* const NothingPlaced = TEXT("nothing_placed");
inline const TCHAR* const PythonUnavailable = TEXT("python_unavailable");
inline const TCHAR* const PythonError = TEXT("python_error");
inline const TCHAR* const NoRoadSplines = TEXT("no_road_splines");
inline const TCHAR* const RoadSplinesUnsupported = TEXT("road_splines_unsupported");
} // namespace CorvantisToolCode

class FCorvantisToolResult;

// A failure: {"ok": false, "code", "message"}, in this order. Code is one of CorvantisToolCode.
CORVANTISUNREAL_API FCorvantisToolResult MakeToolError(const FString& Code, const FString& Message);
// A success: the payload's members, then "ok" = true (kept where the payload already has it). A text
// "label" in the payload is the activity line's label, a text "image_base64" (with "image_mime") its
// picture.
CORVANTISUNREAL_API FCorvantisToolResult MarkToolOk(const TSharedPtr<FJsonObject>& Payload = nullptr);

// What a tool answers. The JSON object is what the client receives as it is built here, member for
// member; the fields beside it (success, partial, label, picture) are what the dispatcher and the
// tools/call answer read, so that neither has to look into the JSON for them. A success is made by
// MarkToolOk and a failure by MakeToolError (above), the other kinds by the makers below.
class CORVANTISUNREAL_API FCorvantisToolResult
{
public:
	// A result nobody filled in: "empty", "No result from Unreal.".
	FCorvantisToolResult();

	// Only part of the request was done: the payload, "state" = "partial", "message" (when given),
	// "errors" (when there are any), then "ok" = true. The client sees it as an error.
	static FCorvantisToolResult Partial(
		const TSharedPtr<FJsonObject>& Payload, const TArray<TSharedPtr<FJsonValue>>& Errors, const FString& Message = FString());
	// A success carrying a picture: the payload, "image_base64", "image_mime" (when given), "ok" = true.
	static FCorvantisToolResult Image(const TSharedPtr<FJsonObject>& Payload, const FString& Base64, const FString& Mime);
	// A result that arrives as JSON from outside the plug-in's own handlers, read by the same rules
	// the fields above stand for; the object is kept as it is.
	static FCorvantisToolResult FromJson(const TSharedPtr<FJsonObject>& Object);

	// Adds a member of the tool's own (not one of the fields above) at the end.
	FCorvantisToolResult& With(const FString& Key, const TSharedPtr<FJsonValue>& Value);

	bool IsOk() const { return bOk; }
	bool IsPartial() const { return bPartial; }
	// A failure or a partial result: what tools/call reports as an error.
	bool IsError() const { return !bOk || bPartial; }
	const FString& GetCode() const { return Code; }
	const FString& GetMessage() const { return Message; }
	bool HasLabel() const { return bHasLabel; }
	const FString& GetLabel() const { return Label; }
	bool HasImage() const { return !ImageBase64.IsEmpty(); }
	const FString& GetImageBase64() const { return ImageBase64; }
	// The picture's type as sent, empty when none was given.
	const FString& GetImageMime() const { return ImageMime; }

	const TSharedRef<FJsonObject>& ToJson() const { return Object; }
	// A copy of the members without "ok": the payload of a success for a caller that adds members of
	// its own and marks it again.
	TSharedRef<FJsonObject> CopyPayload() const;

private:
	friend FCorvantisToolResult MakeToolError(const FString& Code, const FString& Message);
	friend FCorvantisToolResult MarkToolOk(const TSharedPtr<FJsonObject>& Payload);

	explicit FCorvantisToolResult(const TSharedRef<FJsonObject>& InObject);
	void ReadLabel();
	void ReadImage();

	TSharedRef<FJsonObject> Object;
	bool bOk = true;
	bool bPartial = false;
	bool bHasLabel = false;
	FString Code;
	FString Message;
	FString Label;
	FString ImageBase64;
	FString ImageMime;
};

// The message of a "scanning" answer: a tool that reads the project's assets while the editor's asset
// registry is still discovering them would see only part of them.
inline const TCHAR* const StillScanningMessage = TEXT("The editor is still scanning project assets. Try again in a moment.");
// The answer of a tool whose handler is not part of this build: a failure, never a made-up success.
CORVANTISUNREAL_API FCorvantisToolResult MakeUnavailableResult(const FString& ToolName);
// "no_editor": the answer of every tool that needs the level while the editor has none open.
CORVANTISUNREAL_API FCorvantisToolResult MakeNoEditorResult();
// The editor world, or null with OutRefusal set to the "no_editor" answer that ends the call.
CORVANTISUNREAL_API UWorld* RequireEditorWorld(FCorvantisToolResult& OutRefusal);
// Appends {"item", "message"} while Errors holds fewer than 10 entries; later ones are dropped, so
// handlers that report how many items failed count them themselves.
CORVANTISUNREAL_API void AddItemError(TArray<TSharedPtr<FJsonValue>>& Errors, int32 Item, const FString& Message);
// A list of rejected entries as a result carries it: Key holds the first 10 of List (as "errors" holds
// at most 10) and, when there were more, Key + "_more" says how many were left out.
CORVANTISUNREAL_API void SetCappedListField(FJsonObject& Result, const FString& Key, const TArray<TSharedPtr<FJsonValue>>& List);
