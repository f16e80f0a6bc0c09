#pragma once

#include "Tools/Kit/Build/CorvantisKitSample.h"

class UWorld;

// What a built sample's picture shows: the box of the sample, the side it is seen from and the text
// that says what the two views are. No text: no picture.
struct FSamplePicture
{
	FBox Box;
	FVector View = FVector::ZeroVector;
	const TCHAR* Text = nullptr;
};

// The facade sample, one undo step with the removal of the previous sample; refused before anything
// is touched when the kit has no whole-module window or wall. OutPicture says what its picture shows,
// taken by the caller once the undo step is closed.
TSharedPtr<FJsonObject> BuildFacadeSample(
	TSharedPtr<FJsonObject>& OutResult, UWorld* World, const FKit& Kit, const FKitSampleOptions& Options, FSamplePicture& OutPicture, FString& OutError);
// "image_mime", "image_base64" and "picture" (that text) on the result when the two views of the box
// could be made; nothing otherwise. With no transaction open, so that the captures stay out of every
// undo step.
void AddSamplePicture(const TSharedPtr<FJsonObject>& Result, UWorld* World, const FBox& Box, const FVector& ViewDirection, const TCHAR* PictureText);
