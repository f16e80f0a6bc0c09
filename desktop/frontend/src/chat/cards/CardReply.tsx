// The typed-answer row of both cards: a field that the card's arrows reach, and its send button.
export interface CardReplyProps {
  value: string;
  placeholder: string;
  sendLabel: string;
  canSend: boolean;
  onChange(value: string): void;
  onSubmit(): void;
}

export function CardReply({ value, placeholder, sendLabel, canSend, onChange, onSubmit }: CardReplyProps) {
  return (
    <form
      className="chat-card-reply"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <input type="text" data-card-nav="" value={value} placeholder={placeholder} aria-label={placeholder} onChange={(e) => onChange(e.target.value)} />
      <button type="submit" className="glass-btn" disabled={!canSend}>
        {sendLabel}
      </button>
    </form>
  );
}
