// The composer's text with the slash menu above it. Keys and pastes are ComposerInput's; the field
// keeps the caret where a paste put it and takes the focus whenever another conversation shows.
import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { getChatWorkspace } from "../../agent/workspace";
import type { ComposerInput } from "../../conversation/composer/composerInput";
import type { LocaleStrings } from "../../i18n/types";
import { useModalLayer } from "../../look/modalLayer";
import { useCoreSlice } from "../../service/coreSlice";
import { useComposer, useRun } from "../chatHooks";
import { SlashMenu } from "./SlashMenu";

export function ComposerField({ t, input }: { t: LocaleStrings; input: ComposerInput }) {
  const field = useRef<HTMLTextAreaElement>(null);
  const caretAfterPaste = useRef<number | null>(null);
  const text = useComposer((s) => s.composer);
  const tools = useComposer((s) => s.tools);
  const agentMode = useComposer((s) => s.agentMode);
  const busy = useRun((s) => s.busy);
  const otherChatRuns = useRun((s) => s.runChatId !== s.activeChatId);
  const menuState = useCoreSlice(input, (s) => s);

  const suggestions = useMemo(() => input.suggestions(text), [input, text, menuState.hiddenFor]);
  const active = Math.min(menuState.active, Math.max(0, suggestions.length - 1));
  // The open menu is the top layer: Escape hides it wherever the focus is, and does nothing else (an
  // opened offer or place stays, a running answer goes on).
  const menu = useRef<HTMLDivElement>(null);
  useModalLayer(suggestions.length > 0, menu, { onEscape: () => input.hideMenu() });

  useLayoutEffect(() => {
    const caret = caretAfterPaste.current;
    if (caret === null || !field.current) return;
    caretAfterPaste.current = null;
    field.current.setSelectionRange(caret, caret);
  }, [text]);

  const activeChatId = useRun((s) => s.activeChatId);
  // The screen after sign-in, a new chat and an opened conversation all start with the cursor here.
  useEffect(() => field.current?.focus(), [activeChatId]);
  // A project binds its chat and turns agent mode on: read again when either changes.
  const workspaceName = useMemo(() => getChatWorkspace(activeChatId)?.name ?? null, [activeChatId, agentMode]);
  const placeholder = busy
    ? otherChatRuns
      ? t.composerPlaceholderOtherChat
      : t.composerPlaceholderBusy
    : tools.image
      ? t.composerPlaceholderImage
      : workspaceName
        ? t.composerPlaceholderProject(workspaceName)
        : t.composerPlaceholder;

  return (
    <>
      <SlashMenu
        suggestions={suggestions}
        activeIndex={active}
        box={menu}
        t={t}
        onPick={(s) => {
          input.pick(s, false);
          field.current?.focus();
        }}
        onHover={(i) => input.hover(i)}
      />
      <textarea
        ref={field}
        className="composer-input"
        aria-label={t.composerPlaceholder}
        placeholder={placeholder}
        value={text}
        rows={2}
        onChange={(e) => input.typed(e.target.value)}
        onKeyDown={(e) => {
          const handled = input.keyDown({
            key: e.key,
            shiftKey: e.shiftKey,
            isComposing: e.nativeEvent.isComposing,
            selectionStart: e.currentTarget.selectionStart,
            selectionEnd: e.currentTarget.selectionEnd,
          });
          if (handled) {
            e.preventDefault();
            // Escape that only hid the menu must not also stop the turn.
            if (e.key === "Escape") e.stopPropagation();
          }
        }}
        onPaste={(e) => {
          const pasted = e.clipboardData.getData("text/plain");
          const result = input.paste(e.currentTarget.selectionStart, e.currentTarget.selectionEnd, pasted);
          if (!result) return;
          e.preventDefault();
          caretAfterPaste.current = result.caret;
        }}
      />
    </>
  );
}
