// The tile card's layout and paint. The card is one widget that draws its own layers (the thumbnail area's
// backdrop, picture or type icon, the favourite star, the in-project dot, the missing-files mark, the type
// colour strip, the name area's backdrop and the class line); the only child widgets are the name, the project
// thumbnail once it is made and the status text while it shows. A wall generates and drops cards all the time
// while it scrolls, so a card costs about as much as a bare row with its name.
#include "SZellvaneTile.h"

#include "ZellvaneStyle.h"
#include "ZellvaneThumbnails.h"

#include "Framework/Application/SlateApplication.h"
#include "Fonts/FontMeasure.h"
#include "Styling/CoreStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/SToolTip.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

namespace
{
	constexpr float CardStripHeight = 3.0f;
	constexpr float CardNameMaxHeight = 42.0f;
	const FMargin CardNameAreaPadding(2.0f, 3.0f);
	const FMargin CardNameSlotPadding(2.0f, 2.0f, 0.0f, 0.0f);
	constexpr float CardClassLineGap = 4.0f;
	constexpr float CardIconPadding = 4.0f;
	constexpr float CardStarPadding = 3.0f;
	constexpr float CardMarkPadding = 3.0f;
	constexpr float CardDotEdge = 8.0f;
	const FMargin CardDotPadding(0.0f, 4.0f, 4.0f, 0.0f);

	const FLinearColor CardStarColor(1.0f, 0.78f, 0.16f, 1.0f);
	const FLinearColor CardMarkColor(1.0f, 0.45f, 0.2f, 1.0f);
	const FLinearColor CardStatusColor(0.62f, 0.68f, 0.74f, 1.0f);

	const FString& CardStarGlyph()
	{
		static const FString Glyph(TEXT("★"));
		return Glyph;
	}

	const FString& CardMarkGlyph()
	{
		static const FString Glyph(TEXT("!"));
		return Glyph;
	}

	FSlateFontInfo CardStarFont() { return FCoreStyle::GetDefaultFontStyle("Bold", 14); }
	FSlateFontInfo CardMarkFont() { return FCoreStyle::GetDefaultFontStyle("Bold", 13); }

	FVector2D MeasureCardText(const FString& Text, const FSlateFontInfo& Font)
	{
		// A card may be painted into a picture with no Slate application running (captures, benchmarks).
		if (FSlateApplication::IsInitialized())
		{
			return FSlateApplication::Get().GetRenderer()->GetFontMeasureService()->Measure(Text, Font);
		}
		static const TSharedRef<FSlateFontMeasure> Standalone = FSlateFontMeasure::Create();
		return Standalone->Measure(Text, Font);
	}

	// The glyph sizes of the two marks never change: measured once.
	const FVector2D& CardStarSize()
	{
		static const FVector2D Size = MeasureCardText(CardStarGlyph(), CardStarFont());
		return Size;
	}

	const FVector2D& CardMarkSize()
	{
		static const FVector2D Size = MeasureCardText(CardMarkGlyph(), CardMarkFont());
		return Size;
	}

	struct FCardPlaced
	{
		FVector2D Offset;
		FVector2D Size;
	};

	// A child of the desired size placed in the area with the padding and alignments, as a slot places it.
	FCardPlaced PlaceOnCard(const FVector2D& AreaOffset, const FVector2D& AreaSize, const FVector2D& Desired, const FMargin& Padding,
		EHorizontalAlignment HAlign, EVerticalAlignment VAlign)
	{
		const UE::Slate::FAlignmentArrangeResult X = UE::Slate::AlignChild(Orient_Horizontal, (float)AreaSize.X, (float)Desired.X, Padding, HAlign);
		const UE::Slate::FAlignmentArrangeResult Y = UE::Slate::AlignChild(Orient_Vertical, (float)AreaSize.Y, (float)Desired.Y, Padding, VAlign);
		return {AreaOffset + FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size)};
	}

	bool IsCardHighSurrogate(TCHAR Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }

	// The longest start of the line that fits in the width with a trailing "…", as a text block with the
	// ellipsis overflow policy shows it.
	FString EllipsizeCardLine(const FString& Line, const FSlateFontInfo& Font, double Width)
	{
		if (Line.IsEmpty() || MeasureCardText(Line, Font).X <= Width)
		{
			return Line;
		}
		const FString Ellipsis = TEXT("\u2026");
		int32 Fits = 0;
		int32 TooLong = Line.Len();
		while (TooLong - Fits > 1)
		{
			const int32 Middle = (Fits + TooLong) / 2;
			(MeasureCardText(Line.Left(Middle).TrimEnd() + Ellipsis, Font).X <= Width ? Fits : TooLong) = Middle;
		}
		if (Fits > 0 && IsCardHighSurrogate(Line[Fits - 1]))
		{
			--Fits;
		}
		return Line.Left(Fits).TrimEnd() + Ellipsis;
	}
}

SZellvaneTile::SZellvaneTile()
	: Parts(this)
{
}

void SZellvaneTile::BuildParts()
{
	ClassText = GetClassText(Entry);
	TypeIconBrush = Entry.IsValid() ? ZellvaneThumbnails::GetTypeIconBrush(Entry->PrimaryClass) : nullptr;
	NameText = SNew(STextBlock)
		.Text(this, &SZellvaneTile::GetNameText)
		.Font(this, &SZellvaneTile::GetNameFont)
		.ColorAndOpacity(FStyleColors::White)
		.OverflowPolicy(ETextOverflowPolicy::Ellipsis);
	Parts.Add(NameText.ToSharedRef());
	// A thumbnail widget taken back from the parked ones is there from the start.
	if (ThumbnailWidget.IsValid())
	{
		Parts.Insert(ThumbnailWidget.ToSharedRef(), 0);
	}
	UpdateStatusText();
}

void SZellvaneTile::UpdateStatusText()
{
	if (StatusText.IsValid() || GetStatusVisibility() == EVisibility::Collapsed)
	{
		return;
	}
	// Made the first time it shows and kept; its own visibility follows the tile from then on.
	StatusText = SNew(STextBlock)
		.Text(this, &SZellvaneTile::GetStatusText)
		.Font(FCoreStyle::GetDefaultFontStyle("Bold", 11))
		.ColorAndOpacity(CardStatusColor)
		.Justification(ETextJustify::Center)
		.AutoWrapText(true)
		.Visibility(this, &SZellvaneTile::GetStatusVisibility);
	Parts.Insert(StatusText.ToSharedRef(), ThumbnailWidget.IsValid() ? 1 : 0);
	StatusText->SlatePrepass();
}

namespace
{
	constexpr double CardFileCheckWindowSeconds = 0.016;
	constexpr int32 CardFileChecksPerWindow = 8;

	// At most a few cards of the whole wall look at their entry's files per window of time: a page of new cards
	// costs no more than their widgets, and cards scrolled past before their turn never look at all.
	bool TakeFileCheckSlot(double Now)
	{
		static double WindowStart = -1.0;
		static int32 WindowCount = 0;
		if (WindowStart < 0.0 || Now - WindowStart > CardFileCheckWindowSeconds || Now < WindowStart)
		{
			WindowStart = Now;
			WindowCount = 0;
		}
		if (WindowCount >= CardFileChecksPerWindow)
		{
			return false;
		}
		++WindowCount;
		return true;
	}
}

void SZellvaneTile::CheckFilesOnce()
{
	if (bFilesChecked)
	{
		return;
	}
	bFilesChecked = true;
	bHasMissingFiles = Entry.IsValid() && Manager && Manager->GetMissingFileCountCached(*Entry) > 0;
}

void SZellvaneTile::TickFileCheck(double CurrentTime)
{
	if (!bFilesChecked && TakeFileCheckSlot(CurrentTime))
	{
		CheckFilesOnce();
	}
}

void SZellvaneTile::SetProjectThumbnailPart(const TSharedRef<SWidget>& Widget)
{
	Parts.Insert(Widget, 0);
	Widget->SlatePrepass();
}

FChildren* SZellvaneTile::GetChildren()
{
	return &Parts;
}

float SZellvaneTile::GetNameAreaHeight() const
{
	if (GetNameAreaVisibility() == EVisibility::Collapsed)
	{
		return 0.0f;
	}
	const double NameHeight = FMath::Min((double)CardNameMaxHeight, NameText.IsValid() ? NameText->GetDesiredSize().Y : 0.0);
	const double ClassHeight = MeasureCardText(ClassText.ToString(), GetClassLineFont()).Y;
	return (float)(CardNameAreaPadding.GetTotalSpaceAlong(Orient_Vertical) + CardNameSlotPadding.GetTotalSpaceAlong(Orient_Vertical) + NameHeight + CardClassLineGap + ClassHeight);
}

FVector2D SZellvaneTile::ComputeDesiredSize(float) const
{
	const float Size = ThumbnailSize.Get();
	double Width = Size;
	if (GetNameAreaVisibility() != EVisibility::Collapsed)
	{
		const double NameWidth = (NameText.IsValid() ? NameText->GetDesiredSize().X : 0.0) + CardNameSlotPadding.GetTotalSpaceAlong(Orient_Horizontal);
		const double ClassWidth = MeasureCardText(ClassText.ToString(), GetClassLineFont()).X;
		Width = FMath::Max(Width, FMath::Max(NameWidth, ClassWidth) + CardNameAreaPadding.GetTotalSpaceAlong(Orient_Horizontal));
	}
	return FVector2D(Width, Size + CardStripHeight + GetNameAreaHeight());
}

void SZellvaneTile::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const double Width = AllottedGeometry.GetLocalSize().X;
	const double Size = ThumbnailSize.Get();
	const FVector2D ThumbArea(Width, Size);
	if (ThumbnailWidget.IsValid())
	{
		ArrangedChildren.AddWidget(GetProjectThumbnailVisibility(), AllottedGeometry.MakeChild(ThumbnailWidget.ToSharedRef(), FVector2D(0.0, 0.0), ThumbArea));
	}
	if (StatusText.IsValid())
	{
		const FCardPlaced Placed = PlaceOnCard(FVector2D(0.0, 0.0), ThumbArea, StatusText->GetDesiredSize(), FMargin(CardIconPadding), HAlign_Center, VAlign_Center);
		ArrangedChildren.AddWidget(StatusText->GetVisibility(), AllottedGeometry.MakeChild(StatusText.ToSharedRef(), Placed.Offset, Placed.Size));
	}
	if (NameText.IsValid() && GetNameAreaVisibility() != EVisibility::Collapsed)
	{
		const FVector2D AreaOffset(CardNameAreaPadding.Left, Size + CardStripHeight + CardNameAreaPadding.Top);
		const FVector2D Desired = NameText->GetDesiredSize();
		const FVector2D BoxDesired(Desired.X, FMath::Min(Desired.Y, (double)CardNameMaxHeight));
		const FVector2D SlotArea(Width - CardNameAreaPadding.GetTotalSpaceAlong(Orient_Horizontal), BoxDesired.Y + CardNameSlotPadding.GetTotalSpaceAlong(Orient_Vertical));
		const FCardPlaced Placed = PlaceOnCard(AreaOffset, SlotArea, BoxDesired, CardNameSlotPadding, HAlign_Left, VAlign_Fill);
		ArrangedChildren.AddWidget(NameText->GetVisibility(), AllottedGeometry.MakeChild(NameText.ToSharedRef(), Placed.Offset, Placed.Size));
	}
}

int32 SZellvaneTile::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const bool bEnabled = ShouldBeEnabled(bParentEnabled);
	const ESlateDrawEffect Effect = bEnabled ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	const FLinearColor StyleTint = InWidgetStyle.GetColorAndOpacityTint();
	const double Width = AllottedGeometry.GetLocalSize().X;
	const double Size = ThumbnailSize.Get();
	const FVector2D ThumbArea(Width, Size);
	int32 Layer = LayerId;

	FArrangedChildren Arranged(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, Arranged);
	auto PaintPart = [&](const TSharedPtr<SWidget>& Part)
	{
		for (const FArrangedWidget& Child : Arranged)
		{
			if (&Child.Widget.Get() == Part.Get())
			{
				Layer = FMath::Max(Layer, Child.Widget->Paint(Args.WithNewParent(this), Child.Geometry, MyCullingRect, OutDrawElements, Layer + 1,
					InWidgetStyle, bEnabled));
			}
		}
	};
	auto Box = [&](const FVector2D& Offset, const FVector2D& BoxSize, const FSlateBrush* Brush, const FLinearColor& Tint)
	{
		if (Brush && Brush->DrawAs != ESlateBrushDrawType::NoDrawType)
		{
			FSlateDrawElement::MakeBox(OutDrawElements, ++Layer, AllottedGeometry.ToPaintGeometry(BoxSize, Offset), Brush, Effect,
				Tint * Brush->GetTint(InWidgetStyle));
		}
	};
	auto Text = [&](const FVector2D& Offset, const FString& Shown, const FSlateFontInfo& Font, const FLinearColor& Color)
	{
		FSlateDrawElement::MakeText(OutDrawElements, ++Layer, AllottedGeometry.ToPaintGeometry(FVector2D(1.0, 1.0), Offset), Shown, Font, Effect,
			Color * StyleTint);
	};

	// The card's backdrop, then the thumbnail area's layers from the bottom up.
	Box(FVector2D(0.0, 0.0), AllottedGeometry.GetLocalSize(), GetThumbnailAreaBrush(), StyleTint);
	Box(FVector2D(0.0, 0.0), ThumbArea, GetFallbackThumbnailBrush(), StyleTint);
	PaintPart(ThumbnailWidget);
	if (GetTypeIconVisibility() != EVisibility::Collapsed)
	{
		const float IconBox = GetTypeIconBoxSize().Get();
		const FCardPlaced Icon = PlaceOnCard(FVector2D(0.0, 0.0), ThumbArea, FVector2D(IconBox, IconBox), FMargin(CardIconPadding), HAlign_Center, VAlign_Center);
		Box(Icon.Offset, Icon.Size, TypeIconBrush, StyleTint);
	}
	PaintPart(StatusText);
	if (GetFavoriteVisibility() != EVisibility::Collapsed)
	{
		const FCardPlaced Star = PlaceOnCard(FVector2D(0.0, 0.0), ThumbArea, CardStarSize(), FMargin(CardStarPadding), HAlign_Left, VAlign_Top);
		Text(Star.Offset, CardStarGlyph(), CardStarFont(), CardStarColor);
	}
	if (GetInProjectDotVisibility() != EVisibility::Collapsed)
	{
		const FCardPlaced Dot = PlaceOnCard(FVector2D(0.0, 0.0), ThumbArea, FVector2D(CardDotEdge, CardDotEdge), CardDotPadding, HAlign_Right, VAlign_Top);
		Box(Dot.Offset, Dot.Size, GetInProjectDotBrush(), StyleTint);
	}
	if (ShowsMissingMark())
	{
		const FMarkPlace Mark = GetMissingMarkPlace(Width);
		Text(Mark.Offset, CardMarkGlyph(), CardMarkFont(), CardMarkColor);
	}

	// The strip in the type's colour, then the name area.
	Box(FVector2D(0.0, Size), FVector2D(Width, CardStripHeight), FCoreStyle::Get().GetBrush("WhiteBrush"), StyleTint * GetTypeColor());
	if (GetNameAreaVisibility() != EVisibility::Collapsed)
	{
		const FVector2D AreaOffset(0.0, Size + CardStripHeight);
		Box(AreaOffset, FVector2D(Width, GetNameAreaHeight()), GetContentBrush(), StyleTint);
		PaintPart(NameText);
		const double NameHeight = FMath::Min((double)CardNameMaxHeight, NameText.IsValid() ? NameText->GetDesiredSize().Y : 0.0);
		const FSlateFontInfo ClassFont = GetClassLineFont();
		const double ClassWidth = Width - CardNameAreaPadding.GetTotalSpaceAlong(Orient_Horizontal);
		const FVector2D ClassOffset(CardNameAreaPadding.Left,
			AreaOffset.Y + CardNameAreaPadding.Top + CardNameSlotPadding.GetTotalSpaceAlong(Orient_Vertical) + NameHeight + CardClassLineGap);
		Text(ClassOffset, EllipsizeCardLine(ClassText.ToString(), ClassFont, FMath::Max(ClassWidth, 0.0)), ClassFont, GetClassLineColor().GetColor(InWidgetStyle));
	}
	return Layer;
}

// The missing-files mark sits in the thumbnail area's bottom right corner.
SZellvaneTile::FMarkPlace SZellvaneTile::GetMissingMarkPlace(double Width) const
{
	const FCardPlaced Mark = PlaceOnCard(FVector2D(0.0, 0.0), FVector2D(Width, ThumbnailSize.Get()), CardMarkSize(), FMargin(CardMarkPadding), HAlign_Right, VAlign_Bottom);
	return {Mark.Offset, Mark.Size};
}

FReply SZellvaneTile::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	bool bOverMark = false;
	if (ShowsMissingMark())
	{
		const FMarkPlace Mark = GetMissingMarkPlace(MyGeometry.GetLocalSize().X);
		const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
		bOverMark = Local.X >= Mark.Offset.X && Local.Y >= Mark.Offset.Y && Local.X < Mark.Offset.X + Mark.Size.X && Local.Y < Mark.Offset.Y + Mark.Size.Y;
	}
	if (bOverMark != bCursorOverMissingMark)
	{
		bCursorOverMissingMark = bOverMark;
		// The mark has a tooltip of its own: the one open for the other part of the card closes.
		if (FSlateApplication::IsInitialized())
		{
			FSlateApplication::Get().CloseToolTip();
		}
	}
	return SCompoundWidget::OnMouseMove(MyGeometry, MouseEvent);
}

void SZellvaneTile::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	bCursorOverMissingMark = false;
	SCompoundWidget::OnMouseLeave(MouseEvent);
}

TSharedPtr<IToolTip> SZellvaneTile::GetToolTip()
{
	if (bCursorOverMissingMark && ShowsMissingMark())
	{
		if (!MissingMarkToolTip.IsValid())
		{
			MissingMarkToolTip = SNew(SToolTip).Text(LOCTEXT("TileMissingFilesTip", "entry.json 里列的文件有缺失"));
		}
		return MissingMarkToolTip;
	}
	// Made when first asked for (the pointer resting on the card), not with every card the wall generates.
	if (!SCompoundWidget::GetToolTip().IsValid())
	{
		InstallToolTip();
	}
	return SCompoundWidget::GetToolTip();
}

#undef LOCTEXT_NAMESPACE
