// What the orb window shows: the stage (bubble over the lens orb, or the tools menu in its place) and the
// controls row (the pill, or the one-line composer while typing). State lives in OrbWindowApp.
import { ArrowUp, Keyboard, Mic, Plus, Square } from "lucide-react";
import { useEffect, useId, useRef, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from "react";
import { ActionStatusLine } from "../agent/ActivityView";
import type { ActivityLocale } from "../agent/activity";
import { ComposerToolsMenu } from "../chat/composer/ComposerToolsMenu";
import type { LocaleStrings } from "../i18n/types";
import { HoverTip } from "../look/HoverTip";
import { HeroLensOrb } from "../look/lensOrb/HeroLensOrb";
import type { OrbBubbleState, OrbState, OrbToolId } from "../shell/orb";
// The menu's rows and the hover tips are the chat's; orb.css gives them the orb's surfaces.
import "../chat/composer/composer.css";
import { SIDE_PANELS, type PanelTool } from "../rich/sidePanels";

export type MenuState = "closed" | "open" | "closing";

export interface OrbDockProps {
  t: LocaleStrings;
  localeCode: ActivityLocale;
  state: OrbState | null;
  typing: boolean;
  draft: string;
  menu: MenuState;
  motion: RefObject<number>;
  lastTextAt: RefObject<number>;
  onDraft(text: string): void;
  onSend(): void;
  onTalk(): void;
  onStopTalk(): void;
  onType(): void;
  onBubble(): void;
  onToggleMenu(): void;
  onTool(id: OrbToolId): void;
}

function OrbBubble({
  bubble,
  t,
  localeCode,
  lastTextAt,
  onOpen,
}: {
  bubble: OrbBubbleState;
  t: LocaleStrings;
  localeCode: ActivityLocale;
  lastTextAt: RefObject<number>;
  onOpen(): void;
}) {
  // Named by what it shows, so that a voice command can say the words on it; what it does is its description.
  const opens = useId();
  return (
    <button type="button" className="orb-mode__bubble" aria-describedby={opens} onClick={onOpen}>
      <span id={opens} hidden>
        {t.orbBubbleOpen}
      </span>
      <span className="orb-mode__bubble-title" title={bubble.title}>
        {bubble.title}
      </span>
      <span className={`orb-mode__bubble-status${bubble.working ? " orb-mode__bubble-status--working" : ""}`} role="status" aria-live="polite">
        {bubble.working ? (
          <ActionStatusLine
            items={bubble.items}
            fallback={bubble.fallback}
            locale={localeCode}
            startedAt={bubble.startedAt}
            lastTextAt={bubble.lastTextAt ? lastTextAt : null}
            waiting={bubble.waiting}
          />
        ) : (
          bubble.doneText
        )}
      </span>
    </button>
  );
}

function PillButton({ label, className = "", onClick, children }: { label: string; className?: string; onClick(): void; children: React.ReactNode }) {
  return (
    <HoverTip label={label}>
      <button type="button" className={`orb-pill__btn ${className}`.trim()} aria-label={label} onClick={onClick}>
        {children}
      </button>
    </HoverTip>
  );
}

function OrbPill({
  t,
  voiceActive,
  onTalk,
  onStopTalk,
  onType,
}: {
  t: LocaleStrings;
  voiceActive: boolean;
  onTalk(): void;
  onStopTalk(): void;
  onType(): void;
}) {
  return (
    <div className={`orb-pill${voiceActive ? " orb-pill--active" : ""}`}>
      <div className="orb-pill__body">
        {voiceActive ? (
          <PillButton label={t.orbPillStopTalk} className="orb-pill__btn--stop" onClick={onStopTalk}>
            <Square size={14} fill="currentColor" aria-hidden="true" />
          </PillButton>
        ) : (
          <PillButton label={t.orbPillTalk} onClick={onTalk}>
            <Mic size={16} aria-hidden="true" />
          </PillButton>
        )}
        <PillButton label={t.orbPillType} onClick={onType}>
          <Keyboard size={16} aria-hidden="true" />
        </PillButton>
      </div>
    </div>
  );
}

const ORB_TOOLS = ["web", "image", "task", ...SIDE_PANELS.map((row) => row.tool)] as const;
const anyToolOn = (s: OrbState | null) => !!s?.tools && ORB_TOOLS.some((k) => s.tools[k]);

function OrbComposer(p: OrbDockProps) {
  const { t, state, draft, menu } = p;
  const input = useRef<HTMLTextAreaElement>(null);
  useEffect(() => input.current?.focus(), []);
  const busy = state?.busy === true;
  const signedIn = state?.signedIn === true;
  const canSend = signedIn && !busy && draft.trim() !== "";
  const open = menu === "open";
  const onKeyDown = (e: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    p.onSend();
  };
  return (
    <div className="orb-mode__composer">
      <div className="claude-composer__toolbar">
        <button
          type="button"
          className={`composer-plus-btn${open ? " composer-plus-btn--open" : ""}${anyToolOn(state) ? " composer-plus-btn--active" : ""}`}
          aria-label={t.toggleToolsAria}
          aria-haspopup="menu"
          aria-expanded={open}
          disabled={!state?.tools}
          onClick={p.onToggleMenu}
        >
          <Plus size={16} aria-hidden="true" />
        </button>
        <textarea
          ref={input}
          className="claude-composer__input"
          rows={1}
          spellCheck={false}
          value={draft}
          placeholder={busy ? t.composerPlaceholderBusy : t.orbComposerPlaceholder}
          onChange={(e) => p.onDraft(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          className="orb-mode__send"
          aria-label={p.localeCode === "es" ? "Enviar mensaje" : "Send message"}
          disabled={!canSend}
          onClick={p.onSend}
        >
          <ArrowUp size={16} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}

function OrbMenu({ t, state, menu, onTool }: { t: LocaleStrings; state: OrbState; menu: MenuState; onTool(id: OrbToolId): void }) {
  const tools = state.tools;
  return (
    <div className={`orb-mode__menu${menu === "closing" ? " orb-mode__menu--closing" : ""}`}>
      <ComposerToolsMenu
        placement="inline"
        t={t}
        tools={tools}
        loading={state.busy}
        accessToken={null}
        onWeb={() => onTool("web")}
        imageEnabled
        onImage={() => onTool("image")}
        taskEnabled
        onTask={() => onTool("task")}
        taskTitle={t.toolTaskTitle}
        onPanel={onTool}
        panelOffered={(tool: PanelTool) => tools[`${tool}Enabled`] ?? true}
      />
    </div>
  );
}

export function OrbDock(p: OrbDockProps) {
  const { state, menu } = p;
  const menuShown = menu !== "closed" && !!state?.tools;
  const voiceActive = !!state && state.voiceState !== "idle";
  return (
    <div className="orb-mode__dock">
      <div className={`orb-mode__stage${menuShown && menu === "open" ? " orb-mode__stage--menu" : ""}`}>
        <div className="orb-mode__pet">
          {state?.bubble && <OrbBubble bubble={state.bubble} t={p.t} localeCode={p.localeCode} lastTextAt={p.lastTextAt} onOpen={p.onBubble} />}
          <HeroLensOrb transparent motion={p.motion} />
        </div>
        {menuShown && state && <OrbMenu t={p.t} state={state} menu={menu} onTool={p.onTool} />}
      </div>
      <div className="orb-mode__controls">
        {p.typing ? <OrbComposer {...p} /> : <OrbPill t={p.t} voiceActive={voiceActive} onTalk={p.onTalk} onStopTalk={p.onStopTalk} onType={p.onType} />}
      </div>
    </div>
  );
}
