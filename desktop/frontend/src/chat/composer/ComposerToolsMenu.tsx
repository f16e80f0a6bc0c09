// The composer's tools menu: the mode switches and the attach actions as rows, each shown only when
// the chat screen gives its handler (and its mode is offered). Drawn in place, or as a layer fixed
// above its anchor (the orb's menu is the same one).
import { Bot, Brain, Expand, Globe, ImagePlus, ListTodo, Mic, Paperclip, FileAudio, Video, Volume2, type LucideIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { LocaleStrings } from "../../i18n/types";
import { HoverTip } from "../../look/HoverTip";
import { useModalLayer } from "../../look/modalLayer";
import { SIDE_PANELS, panelOffered, type PanelTool } from "../../rich/sidePanels";

export interface ToolsMenuProps {
  t: LocaleStrings;
  /** The switches by name, as the composer holds them or the orb window was sent them. */
  tools: Readonly<Record<string, boolean | undefined>>;
  /** The chat screen is loading: every row waits, but a running recording can still be stopped. */
  loading: boolean;
  accessToken: string | null;
  widen?: { label: string; onSelect(): void };
  onWeb(): void;
  imageEnabled?: boolean;
  onImage?(): void;
  taskEnabled?: boolean;
  onTask?(): void;
  taskTitle?: string;
  taskLabel?: string;
  /** A side panel's switch; its row shows only where the panel is offered. */
  onPanel?(tool: PanelTool): void;
  /** Whether a panel's switch is offered (the build's answer when absent). */
  panelOffered?(tool: PanelTool): boolean;
  recording?: boolean;
  onRecord?(): void;
  onAttachFile?(): void;
  onAttachVideo?(): void;
  onAttachTranscription?(): void;
  /** The desktop controls: agent mode, reasoning and voice. */
  desktop?: { agentOn: boolean; onAgent?(): void; onReasoning(): void; voiceOn: boolean; onVoice(): void };
}

export interface ToolRow {
  id: string;
  kind: "action" | "checkbox";
  label: string;
  icon: LucideIcon;
  checked: boolean;
  disabled: boolean;
  /** Shown as not allowed: the row's mode is excluded by another one, or needs a sign-in. */
  notAllowed: boolean;
  tip: string;
  onSelect(): void;
}

/** The rows, in the menu's order, with the states they show in. */
export function toolsMenuRows(p: ToolsMenuProps): ToolRow[] {
  const { t, loading } = p;
  const isOn = (name: string) => p.tools[name] === true;
  const rows: ToolRow[] = [];
  const add = (row: Omit<ToolRow, "checked" | "disabled" | "notAllowed" | "tip"> & Partial<ToolRow>) =>
    rows.push({ checked: false, disabled: loading, notAllowed: false, tip: "", ...row });
  const offered = p.panelOffered ?? panelOffered;
  const addPanels = (beforeTask: boolean) => {
    const onPanel = p.onPanel;
    if (!onPanel) return;
    for (const row of SIDE_PANELS) {
      if (row.menu.beforeTask !== beforeTask || !offered(row.tool)) continue;
      const { icon, label, tip } = row.menu;
      add({ id: row.panel, kind: "checkbox", label: label(t), icon, checked: isOn(row.tool), tip: tip(t), onSelect: () => onPanel(row.tool) });
    }
  };
  if (p.widen) add({ id: "widen", kind: "action", label: p.widen.label, icon: Expand, onSelect: p.widen.onSelect });
  const webExcluded = isOn("reasoning") && !isOn("web");
  add({
    id: "web",
    kind: "checkbox",
    label: t.toolWeb,
    icon: Globe,
    checked: isOn("web"),
    notAllowed: webExcluded,
    tip: webExcluded ? t.toolWebTitleDisabled : t.toolWebTitle,
    onSelect: p.onWeb,
  });
  if (p.imageEnabled && p.onImage)
    add({
      id: "image",
      kind: "checkbox",
      label: t.toolCreateImage,
      icon: ImagePlus,
      checked: isOn("image"),
      tip: t.toolCreateImageTitle,
      onSelect: p.onImage,
    });
  addPanels(true);
  if (p.taskEnabled && p.onTask) {
    const label = p.taskLabel || t.toolTask;
    add({ id: "task", kind: "checkbox", label, icon: ListTodo, checked: isOn("task"), tip: p.taskTitle || p.taskLabel || "Task", onSelect: p.onTask });
  }
  addPanels(false);
  if (p.onRecord) {
    const recording = p.recording === true;
    add({
      id: "record",
      kind: "action",
      label: recording ? t.toolStopRecording : t.toolRecordTranscription,
      icon: Mic,
      checked: recording,
      disabled: loading && !recording,
      onSelect: p.onRecord,
    });
  }
  if (p.onAttachFile) add({ id: "attach", kind: "action", label: t.toolAttach, icon: Paperclip, onSelect: p.onAttachFile });
  if (p.onAttachVideo) add({ id: "attach-video", kind: "action", label: t.toolAttachVideo, icon: Video, onSelect: p.onAttachVideo });
  if (p.onAttachTranscription)
    add({ id: "attach-transcription", kind: "action", label: t.toolAttachTranscription, icon: FileAudio, onSelect: p.onAttachTranscription });
  if (p.desktop) {
    const d = p.desktop;
    if (d.onAgent) {
      const signedOut = p.accessToken === null;
      add({
        id: "agent",
        kind: "checkbox",
        label: t.agentPanelTitle,
        icon: Bot,
        checked: d.agentOn,
        disabled: loading || signedOut,
        notAllowed: signedOut,
        tip: d.agentOn ? t.agentTitleOn : t.agentTitleOff,
        onSelect: d.onAgent,
      });
    }
    const reasoningExcluded = isOn("web") && !isOn("reasoning");
    add({
      id: "reasoning",
      kind: "checkbox",
      label: isOn("reasoning") ? t.thinkingOn : t.thinkingOff,
      icon: Brain,
      checked: isOn("reasoning"),
      notAllowed: reasoningExcluded,
      tip: reasoningExcluded ? t.toolReasoningTitleDisabled : t.thinkingTitle,
      onSelect: d.onReasoning,
    });
    add({ id: "voice", kind: "checkbox", label: t.voiceLabel, icon: Volume2, checked: d.voiceOn, onSelect: d.onVoice });
  }
  return rows;
}

const MENU_GAP = 8;

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>('[role^="menuitem"]:not(:disabled)')] : [];
}

/** The menu's keys: the arrows go round its items, Home and End to the first and the last. */
function moveInMenu(menu: HTMLElement | null, key: string): boolean {
  const items = menuItems(menu);
  if (items.length === 0) return false;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const last = items.length - 1;
  const next: Record<string, number> = {
    ArrowDown: at < 0 || at === last ? 0 : at + 1,
    ArrowUp: at <= 0 ? last : at - 1,
    Home: 0,
    End: last,
  };
  if (!(key in next)) return false;
  items[next[key]].focus();
  return true;
}

export interface ToolsMenuView {
  /** "inline" draws the menu where it stands; otherwise it floats above `anchor`. */
  placement: "inline" | "floating";
  anchor?: HTMLElement | null;
  onClose?(): void;
}

export function ComposerToolsMenu(props: ToolsMenuProps & ToolsMenuView) {
  const { anchor, onClose } = props;
  const floats = props.placement !== "inline";
  const [place, setPlace] = useState<{ left: number; bottom: number } | null>(null);
  useLayoutEffect(() => {
    if (!floats || !anchor) return;
    const placeIt = () => {
      const r = anchor.getBoundingClientRect();
      setPlace({ left: r.left, bottom: window.innerHeight - r.top + MENU_GAP });
    };
    placeIt();
    window.addEventListener("resize", placeIt);
    window.addEventListener("scroll", placeIt, true);
    return () => {
      window.removeEventListener("resize", placeIt);
      window.removeEventListener("scroll", placeIt, true);
    };
  }, [floats, anchor]);
  const menu = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  // Floating, it goes on Escape (the focus back on its anchor) or a press outside it and its anchor.
  useModalLayer(floats, menu, {
    onEscape: () => {
      close.current?.();
      anchor?.focus();
    },
  });
  useEffect(() => {
    if (!floats) return;
    const onDown = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!menu.current?.contains(target) && !anchor?.contains(target)) close.current?.();
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [floats, anchor]);
  // Floating, it takes the focus on its first item once it is placed (hidden, it could not).
  const placed = place !== null;
  useEffect(() => {
    if (floats && placed) menuItems(menu.current)[0]?.focus();
  }, [floats, placed]);
  const rows = toolsMenuRows(props);
  // Hidden until it knows where its anchor is, rather than flashing at the window's corner.
  const floating = floats
    ? { position: "fixed" as const, left: place?.left ?? 0, bottom: place?.bottom ?? 0, zIndex: 60, visibility: place ? undefined : ("hidden" as const) }
    : undefined;
  return (
    <div
      ref={menu}
      role="menu"
      aria-label={props.t.toolWeb}
      className={`composer-tools-menu${floats ? " composer-tools-menu--floating" : ""}`}
      style={floating}
      data-testid="composer-tools-menu"
      onKeyDown={(e) => {
        if (moveInMenu(menu.current, e.key)) e.preventDefault();
      }}
    >
      {rows.map((row) => {
        const Icon = row.icon;
        const item = (
          <button
            type="button"
            role={row.kind === "checkbox" ? "menuitemcheckbox" : "menuitem"}
            aria-checked={row.kind === "checkbox" ? row.checked : undefined}
            aria-pressed={row.kind === "action" && row.checked ? true : undefined}
            data-row={row.id}
            disabled={row.disabled}
            className={`composer-tools-row${row.checked ? " composer-tools-row--on" : ""}${row.notAllowed ? " composer-tools-row--not-allowed" : ""}`}
            onClick={() => {
              if (row.notAllowed) return;
              row.onSelect();
              if (row.kind === "action") onClose?.();
            }}
          >
            <Icon size={16} aria-hidden="true" />
            <span>{row.label}</span>
          </button>
        );
        return row.tip ? (
          <HoverTip key={row.id} label={row.tip}>
            {item}
          </HoverTip>
        ) : (
          <span key={row.id} className="hover-tip-anchor">
            {item}
          </span>
        );
      })}
    </div>
  );
}
