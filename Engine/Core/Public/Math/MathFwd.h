/*
 * Lets headers name the math types in pointers, references and function declarations without
 * including their definitions. Code that reads members or holds one of these by value needs the
 * defining header.
 */
#pragma once

#include "CoreTypes.h"

// Forward declarations of the math types: the engine's large-world types are templates over the
// component type, with double-precision aliases as the default names.
namespace UE::Math
{
	// Aliases with the same component type are one type: FVector and FVector3d cannot be told
	// apart by overloads, while FVector and FVector3f can.
	template <typename T> struct TVector;
	template <typename T> struct TVector2;
	template <typename T> struct TVector4;
	template <typename T> struct TRotator;
	template <typename T> struct TQuat;
	template <typename T> struct TMatrix;
	template <typename T> struct TTransform;
	template <typename T> struct TBox;
	template <typename T> struct TBox2;
	template <typename T> struct TBoxSphereBounds;
}

using FVector = UE::Math::TVector<double>;
using FVector3f = UE::Math::TVector<float>;
using FVector3d = UE::Math::TVector<double>;
using FVector2D = UE::Math::TVector2<double>;
using FVector2f = UE::Math::TVector2<float>;
using FVector4 = UE::Math::TVector4<double>;
using FVector4f = UE::Math::TVector4<float>;
using FVector4d = UE::Math::TVector4<double>;
using FRotator = UE::Math::TRotator<double>;
using FRotator3f = UE::Math::TRotator<float>;
using FQuat = UE::Math::TQuat<double>;
using FQuat4f = UE::Math::TQuat<float>;
using FMatrix = UE::Math::TMatrix<double>;
using FMatrix44f = UE::Math::TMatrix<float>;
using FTransform = UE::Math::TTransform<double>;
using FBox = UE::Math::TBox<double>;
using FBox3f = UE::Math::TBox<float>;
using FBox2D = UE::Math::TBox2<double>;
using FBox2f = UE::Math::TBox2<float>;
using FBoxSphereBounds = UE::Math::TBoxSphereBounds<double>;

// These are plain structs outside the namespace, so they have no float and double variants.
struct FIntPoint;
struct FIntVector;
struct FIntRect;
struct FColor;
struct FLinearColor;
