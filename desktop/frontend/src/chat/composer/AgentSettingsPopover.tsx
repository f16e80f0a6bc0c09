// The agent settings popover over the composer's settings button: agent on or off, context span,
// effort and model tier, with a card that tells what a tier is for. Escape or a press outside first
// closes an open list or the card, then the popover.
import { Check, ChevronRight } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { LocaleStrings } from "../../i18n/types";
import type { Rect } from "../../look/HoverTip";
import { useModalLayer } from "../../look/modalLayer";
import {
  clampContextSpan,
  CONTEXT_SPANS,
  contextLabel,
  EFFORT_IDS,
  effortLabel,
  TIER_IDS,
  tierMaxSpan,
  tierNames,
  tierPurpose,
  type ContextSpan,
  type EffortId,
  type TierId,
} from "../../conversation/settings/agentSettings";

export const POPOVER_WIDTH = 244;
const CARD_WIDTH = 240;
const GAP = 8;
const EDGE = 12;

type Box = Rect;
interface View {
  width: number;
  height: number;
}

export interface PopoverPlace {
  left: number;
  bottom: number;
  /** Narrower than usual only in a window too narrow for it. */
  width: number;
}

/**
 * Above the anchor with a gap of 8 px, its left edge at the anchor's, and 12 px from every window
 * edge: pushed down over the anchor rather than past the window's top (`height` is the popover's).
 */
export function popoverPlacement(anchor: Box, view: View, height = 0): PopoverPlace {
  const width = Math.max(0, Math.min(POPOVER_WIDTH, view.width - 2 * EDGE));
  const left = Math.max(EDGE, Math.min(anchor.left, view.width - width - EDGE));
  const bottom = Math.max(EDGE, Math.min(view.height - anchor.top + GAP, view.height - EDGE - height));
  return { left, bottom, width };
}

/** The side with room for the tier card beside a popover over this anchor: the right one when it has it. */
export function flyoutSideFor(anchor: Box, view: View): "left" | "right" {
  const { left } = popoverPlacement(anchor, view);
  return left + POPOVER_WIDTH + GAP + CARD_WIDTH <= view.width - EDGE ? "right" : "left";
}

/** The tier card beside the popover, level with the tier's button, kept inside the window. */
export function cardPlacement(
  popover: Box,
  button: Box,
  card: { width: number; height: number },
  side: "left" | "right",
  view: View,
): { left: number; top: number } {
  const wanted = side === "right" ? popover.left + popover.width + GAP : popover.left - GAP - card.width;
  const left = Math.max(EDGE, Math.min(wanted, view.width - EDGE - card.width));
  const top = Math.max(EDGE, Math.min(button.top, view.height - EDGE - card.height));
  return { left, top };
}

export interface DirectChoice {
  models: readonly { id: string; label: string }[];
  chosen: string | null;
  onChoose(id: string): void;
}

export interface AgentSettingsPopoverProps {
  open: boolean;
  anchor: HTMLElement | null;
  t: LocaleStrings;
  agentOn: boolean;
  agentDisabled: boolean;
  profile: TierId;
  effort: EffortId;
  contextSpan: ContextSpan;
  onToggleAgent(): void;
  onProfile(id: TierId): void;
  onEffort(id: EffortId): void;
  onContext(span: ContextSpan): void;
  onClose(): void;
  flyoutSide: "left" | "right";
  /** The direct-mode models, offered only with the direct mode on and a key saved. */
  direct?: DirectChoice | null;
}

type SubList = "context" | "effort" | null;

export function AgentSettingsPopover(props: AgentSettingsPopoverProps) {
  const { open, anchor, t, agentOn, agentDisabled, profile, effort, contextSpan, flyoutSide, direct } = props;
  const root = useRef<HTMLDivElement>(null);
  const cardRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<PopoverPlace | null>(null);
  const [sub, setSub] = useState<SubList>(null);
  const [card, setCard] = useState<{ tier: TierId; button: Box } | null>(null);
  const [cardPlace, setCardPlace] = useState<{ left: number; top: number } | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const inner = useRef({ sub, card });
  inner.current = { sub, card };

  useLayoutEffect(() => {
    if (!open || !anchor) return;
    const place = () => {
      const height = root.current?.getBoundingClientRect().height ?? 0;
      const next = popoverPlacement(anchor.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight }, height);
      setPlace((old) => (old && (Object.keys(next) as (keyof PopoverPlace)[]).every((k) => old[k] === next[k]) ? old : next));
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [open, anchor]);

  useEffect(() => {
    if (!open) {
      setSub(null);
      setCard(null);
    }
  }, [open]);

  useLayoutEffect(() => {
    if (!card || !root.current || !cardRef.current) {
      setCardPlace(null);
      return;
    }
    const size = cardRef.current.getBoundingClientRect();
    setCardPlace(cardPlacement(root.current.getBoundingClientRect(), card.button, size, flyoutSide, { width: window.innerWidth, height: window.innerHeight }));
  }, [card, flyoutSide]);

  // One step back at a time: an open list or the card first, then the popover.
  const back = () => {
    const { sub, card } = inner.current;
    if (sub || card) {
      setSub(null);
      setCard(null);
    } else latest.current.onClose();
  };
  useModalLayer(open, root, { onEscape: back });
  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      const target = e.target as Node;
      if (root.current?.contains(target) || cardRef.current?.contains(target) || latest.current.anchor?.contains(target)) return;
      back();
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  if (!open) return null;
  const allows500 = tierMaxSpan(profile) === "500k";
  const showCard = (tier: TierId, el: HTMLElement) => setCard({ tier, button: el.getBoundingClientRect() });

  return (
    <>
      <div
        ref={root}
        className="agent-settings-popover"
        role="dialog"
        aria-label={t.agentPanelTitle}
        data-testid="agent-settings-popover"
        style={{ position: "fixed", width: place?.width ?? POPOVER_WIDTH, left: place?.left ?? EDGE, bottom: place?.bottom ?? EDGE }}
      >
        <div className="agent-settings-header">
          <span className="agent-settings-title">{t.agentPanelTitle}</span>
          <button
            type="button"
            role="switch"
            aria-checked={agentOn}
            disabled={agentDisabled}
            className={`agent-settings-switch${agentOn ? " agent-settings-switch--on" : ""}`}
            onClick={() => props.onToggleAgent()}
          >
            {agentOn ? t.agentOn : t.agentOff}
          </button>
        </div>
        <div className="agent-settings-row-wrap">
          <button type="button" className="agent-settings-row" aria-expanded={sub === "context"} onClick={() => setSub(sub === "context" ? null : "context")}>
            <span>{t.agentContext}</span>
            <span className="agent-settings-value">{contextLabel(contextSpan)}</span>
            <ChevronRight size={14} aria-hidden="true" />
          </button>
          {sub === "context" && (
            <div className="agent-settings-sublist" role="menu" aria-label={t.agentContext}>
              {CONTEXT_SPANS.filter((s) => s !== contextSpan).map((s) => {
                const refused = s === "500k" && !allows500;
                return (
                  <button
                    key={s}
                    type="button"
                    role="menuitem"
                    disabled={refused}
                    title={refused ? t.agentContext500Unavailable : undefined}
                    onClick={() => {
                      props.onContext(clampContextSpan(s, profile));
                      setSub(null);
                    }}
                  >
                    {contextLabel(s)}
                  </button>
                );
              })}
            </div>
          )}
        </div>
        <div className="agent-settings-row-wrap">
          <button type="button" className="agent-settings-row" aria-expanded={sub === "effort"} onClick={() => setSub(sub === "effort" ? null : "effort")}>
            <span>{t.agentEffort}</span>
            <span className="agent-settings-value">{effortLabel(t, effort)}</span>
            <ChevronRight size={14} aria-hidden="true" />
          </button>
          {sub === "effort" && (
            <div className="agent-settings-sublist" role="menu" aria-label={t.agentEffort}>
              {EFFORT_IDS.filter((e) => e !== effort).map((e) => (
                <button
                  key={e}
                  type="button"
                  role="menuitem"
                  onClick={() => {
                    props.onEffort(e);
                    setSub(null);
                  }}
                >
                  {effortLabel(t, e)}
                </button>
              ))}
            </div>
          )}
        </div>
        <div className="agent-settings-model">
          <div className="agent-settings-row agent-settings-row--static">
            <span>{t.agentModel}</span>
            <span className="agent-settings-value">
              {direct?.chosen ? direct.models.find((m) => m.id === direct.chosen)?.label : tierNames(t, profile).short}
            </span>
          </div>
          <div className="agent-settings-tiers" onPointerLeave={() => setCard(null)}>
            {TIER_IDS.map((tier) => {
              const current = tier === profile && !direct?.chosen;
              return (
                <button
                  key={tier}
                  type="button"
                  className={`agent-settings-tier${current ? " agent-settings-tier--current" : ""}`}
                  aria-pressed={current}
                  onPointerEnter={(e) => showCard(tier, e.currentTarget)}
                  onFocus={(e) => showCard(tier, e.currentTarget)}
                  onBlur={() => setCard(null)}
                  onClick={() => props.onProfile(tier)}
                >
                  {current && <Check size={12} aria-hidden="true" />}
                  {tierNames(t, tier).short}
                </button>
              );
            })}
          </div>
          {direct && direct.models.length > 0 && (
            <div className="agent-settings-direct" role="group" aria-label={t.agentModelClaude}>
              <span className="agent-settings-direct-title" title={t.agentModelClaudeHint}>
                {t.agentModelClaude}
              </span>
              {direct.models.map((m) => (
                <button key={m.id} type="button" className="agent-settings-tier" aria-pressed={direct.chosen === m.id} onClick={() => direct.onChoose(m.id)}>
                  {direct.chosen === m.id && <Check size={12} aria-hidden="true" />}
                  {m.label}
                </button>
              ))}
            </div>
          )}
        </div>
      </div>
      {card && (
        <div
          ref={cardRef}
          className="agent-settings-card"
          role="note"
          data-testid="agent-tier-card"
          data-side={flyoutSide}
          style={{ position: "fixed", left: cardPlace?.left ?? 0, top: cardPlace?.top ?? 0, visibility: cardPlace ? "visible" : "hidden" }}
        >
          <strong>{tierNames(t, card.tier).name}</strong>
          <p>{tierPurpose(t, card.tier)}</p>
        </div>
      )}
    </>
  );
}
